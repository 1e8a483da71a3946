# The song: song_gen compiles data/song into the constant tables of src/sound/song.h and
# refuses a song whose mix would wrap. `song_preview` renders build/song_preview.wav.
add_executable(song_gen
  ${CMAKE_SOURCE_DIR}/tools/song/main.cpp
  ${CMAKE_SOURCE_DIR}/tools/song/notation.cpp
  ${CMAKE_SOURCE_DIR}/tools/song/synth.cpp
  ${CMAKE_SOURCE_DIR}/tools/song/render.cpp
  ${CMAKE_SOURCE_DIR}/tools/song/tables.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/packed_table.cpp)
target_include_directories(song_gen PRIVATE ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/src)
target_compile_options(song_gen PRIVATE ${TAVO_WARNINGS})

set(song_sources
  ${CMAKE_SOURCE_DIR}/data/song/patterns.txt
  ${CMAKE_SOURCE_DIR}/data/song/instruments.txt
  ${CMAKE_SOURCE_DIR}/data/song/order.txt)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/generated/song.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND song_gen ${CMAKE_SOURCE_DIR}/data/song --tables ${CMAKE_BINARY_DIR}/generated/song.cpp
  DEPENDS song_gen ${song_sources}
  COMMENT "Composing the song tables"
  VERBATIM)
target_sources(tavo_sound PRIVATE ${CMAKE_BINARY_DIR}/generated/song.cpp)

add_custom_target(song_preview
  COMMAND song_gen ${CMAKE_SOURCE_DIR}/data/song --wav ${CMAKE_BINARY_DIR}/song_preview.wav --levels
  DEPENDS song_gen ${song_sources}
  VERBATIM)

# The module test plays the exported song through libopenmpt; the test target is made
# after this file is read, so the link waits for the end of the directory.
if(NOT EMSCRIPTEN)
  pkg_check_modules(OPENMPT REQUIRED IMPORTED_TARGET libopenmpt)
  function(tavo_song_link_module_test)
    if(TARGET sound_tests)
      target_link_libraries(sound_tests PRIVATE PkgConfig::OPENMPT)
    endif()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tavo_song_link_module_test)
endif()
