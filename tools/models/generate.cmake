# The four built-in models: generated at build time from their readable descriptions.
add_executable(model_generator ${CMAKE_SOURCE_DIR}/tools/models/model_generator.cpp ${CMAKE_SOURCE_DIR}/src/platform/packed_table.cpp)
target_include_directories(model_generator PRIVATE ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/src)
target_compile_options(model_generator PRIVATE ${TAVO_WARNINGS})
set(model_sources stones letters bowl figure)
set(model_inputs)
foreach(name IN LISTS model_sources)
  list(APPEND model_inputs ${CMAKE_SOURCE_DIR}/data/models/${name}.txt)
endforeach()
set(models_output ${CMAKE_BINARY_DIR}/generated/models.cpp)
add_custom_command(
  OUTPUT ${models_output}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND model_generator ${CMAKE_SOURCE_DIR}/data/models ${models_output}
  DEPENDS model_generator ${model_inputs}
  COMMENT "Generating the built-in models"
  VERBATIM)
target_sources(tavo_engine3d PRIVATE ${models_output})
