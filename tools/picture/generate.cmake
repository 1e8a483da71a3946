# The picture, drawn from data/picture.txt (lettering in the font) and run-length packed.
add_executable(picture_gen ${CMAKE_SOURCE_DIR}/tools/picture/picture.cpp ${CMAKE_SOURCE_DIR}/src/platform/packed_table.cpp)
target_include_directories(picture_gen PRIVATE ${CMAKE_SOURCE_DIR}/tools/text_tables ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/src)
set(picture_inputs ${CMAKE_SOURCE_DIR}/data/picture.txt ${CMAKE_SOURCE_DIR}/data/font8x16.txt)
set(picture_output ${CMAKE_BINARY_DIR}/generated/picture_data.cpp)
add_custom_command(
  OUTPUT ${picture_output} ${CMAKE_BINARY_DIR}/generated/picture.pgm
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND picture_gen ${picture_inputs} ${picture_output} ${CMAKE_BINARY_DIR}/generated/picture.pgm
  DEPENDS picture_gen ${picture_inputs}
  COMMENT "Drawing and packing the picture")
target_sources(tavo_effects2d PRIVATE ${picture_output})
