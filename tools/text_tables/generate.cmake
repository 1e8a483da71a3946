# The font, the scroll text and the greeting list, from their readable sources in data/.
add_executable(text_tables_gen ${CMAKE_SOURCE_DIR}/tools/text_tables/text_tables.cpp)
set(text_tables_inputs ${CMAKE_SOURCE_DIR}/data/font8x16.txt ${CMAKE_SOURCE_DIR}/data/scroll_text.txt
    ${CMAKE_SOURCE_DIR}/data/greetings.txt)
set(text_tables_output ${CMAKE_BINARY_DIR}/generated/text_tables.cpp)
add_custom_command(
  OUTPUT ${text_tables_output}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND text_tables_gen ${text_tables_inputs} ${text_tables_output}
  DEPENDS text_tables_gen ${text_tables_inputs}
  COMMENT "Generating the font, scroll text and greeting tables")
target_sources(tavo_effects2d PRIVATE ${text_tables_output})
