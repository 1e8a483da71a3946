# The desktop icon, from a frame of the show itself (installed with the program). The page
# has no install and no libpng.
if(EMSCRIPTEN)
  return()
endif()
add_executable(icon_generator ${CMAKE_SOURCE_DIR}/tools/icon/icon.cpp)
target_compile_options(icon_generator PRIVATE ${TAVO_WARNINGS})
target_link_libraries(icon_generator PRIVATE tavo_host)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/generated/tavo.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND icon_generator ${CMAKE_BINARY_DIR}/generated/tavo.png
  DEPENDS icon_generator
  COMMENT "Making the icon from the show's own picture"
  VERBATIM)
add_custom_target(tavo_icon ALL DEPENDS ${CMAKE_BINARY_DIR}/generated/tavo.png)
