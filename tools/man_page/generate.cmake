# The man page, written from the option tables by the program's own code (installed with it).
# The page has no install.
if(EMSCRIPTEN)
  return()
endif()
add_executable(man_page_generator ${CMAKE_SOURCE_DIR}/tools/man_page/man_page.cpp)
target_compile_options(man_page_generator PRIVATE ${TAVO_WARNINGS})
target_link_libraries(man_page_generator PRIVATE tavo_host)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/generated/tavo.6
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND man_page_generator ${CMAKE_SOURCE_DIR}/dist/tavo.6.in ${CMAKE_BINARY_DIR}/generated/tavo.6 ${PROJECT_VERSION}
  DEPENDS man_page_generator ${CMAKE_SOURCE_DIR}/dist/tavo.6.in
  COMMENT "Writing the man page from the option tables"
  VERBATIM)
add_custom_target(tavo_man ALL DEPENDS ${CMAKE_BINARY_DIR}/generated/tavo.6)
