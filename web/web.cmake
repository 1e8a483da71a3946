# The WebAssembly build (emcmake), on the layers' libraries: the page (index.html, its loader
# inside, and tavo.wasm) and the headless run under Node (tavo-node.js). No SDL, libpng, tests
# or benchmarks here; the content generators run under Node through the cross-compiling emulator.
set(web_out ${CMAKE_BINARY_DIR})
set(web_page ${CMAKE_BINARY_DIR}/page)  # what is served, alone
# Size first (whole-program optimisation included); the show uses neither exceptions nor RTTI.
# em++ takes any -Oz as a cue to add -fno-inline-functions, which keeps every function not
# declared inline out of line: inlining is turned on again (smaller as well as faster). The
# sources a frame spends its time in (the 3D transforms, face collection and rasterizer, and
# the title's and the greetings' frames, whose loops vectorize) are built for speed instead,
# and the whole is linked for speed (smaller than -Os or -O2 once compressed). Bulk memory
# makes copies and fills single instructions; SIMD carries the 16-byte spans.
set(web_hot_sources engine3d/transform engine3d/scene_renderer engine3d/rasterizer scenes/greetings_plasma scenes/title)
set(web_link_opt -O3)
set(web_features -mbulk-memory -msimd128)
set(web_compile -Oz -finline-functions -fno-exceptions -fno-rtti -flto ${web_features})
foreach(layer IN LISTS TAVO_LAYERS)
  target_compile_options(tavo_${layer} PRIVATE ${web_compile})
endforeach()
foreach(name IN LISTS web_hot_sources)  # after the layer's options, so these win
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/${name}.cpp APPEND PROPERTY COMPILE_OPTIONS -O2 -finline-functions)
endforeach()
target_sources(tavo_host PRIVATE ${CMAKE_SOURCE_DIR}/src/host/web/png_stored.cpp)
# xxhash (the fingerprint's, header-only) from the build machine, alone on the include path:
# emscripten's system headers stand in for the rest of /usr/include.
find_path(TAVO_XXHASH_DIR xxhash.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(TAVO_XXHASH_DIR)
  file(COPY ${TAVO_XXHASH_DIR}/xxhash.h DESTINATION ${CMAKE_BINARY_DIR}/include/xxhash)
  target_include_directories(tavo_host SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/include/xxhash)
endif()

# Content generators: Node runs them on the build machine's files.
get_property(targets_before DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
file(GLOB generator_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*/generate.cmake)
foreach(script IN LISTS generator_scripts)
  include(${script})
endforeach()
get_property(targets_after DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
list(REMOVE_ITEM targets_after ${targets_before})
foreach(generator IN LISTS targets_after)
  get_target_property(kind ${generator} TYPE)
  if(kind STREQUAL "EXECUTABLE")
    target_link_options(${generator} PRIVATE -sNODERAWFS=1 -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
    set_target_properties(${generator} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  endif()
endforeach()

# The page: the show on the main thread, stepped by the page from frame end to frame end, so
# it never waits inside the show. Its loader is our own (web/loader.js, its imports checked when
# packed): emscripten's JavaScript is not served, and the page's imports are left undefined for
# the loader to give.
# The page's host fills the session's options itself and keeps its states in page_states.cpp,
# so neither the option parser nor a file-writing path is linked; its memory grows with them.
add_executable(tavo_page ${CMAKE_SOURCE_DIR}/src/host/web/web_host.cpp ${CMAKE_SOURCE_DIR}/src/host/web/page_states.cpp)
target_compile_options(tavo_page PRIVATE ${TAVO_WARNINGS} ${web_compile})
target_link_libraries(tavo_page PRIVATE tavo_host)
target_link_options(tavo_page PRIVATE
  ${web_link_opt} -flto ${web_features} -sENVIRONMENT=web
  -sFILESYSTEM=0 -sMALLOC=emmalloc -sINITIAL_MEMORY=16777216 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=134217728 -sSUPPORT_LONGJMP=0 -sSUPPORT_ERRNO=0
  -sWASM_BIGINT=1 -sDECLARE_ASM_MODULE_EXPORTS=0 -sERROR_ON_UNDEFINED_SYMBOLS=0 -sWARN_ON_UNDEFINED_SYMBOLS=0)
set(web_parts ${CMAKE_BINARY_DIR}/page-parts)  # the module, and emscripten's loader unused
set_target_properties(tavo_page PROPERTIES OUTPUT_NAME tavo RUNTIME_OUTPUT_DIRECTORY ${web_parts})
set_property(TARGET tavo_page APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/web.cmake)
# The page as served, alone in its directory: index.html with the loader inside it, and tavo.wasm.
find_program(TAVO_NODE node REQUIRED)
add_custom_command(OUTPUT ${web_page}/index.html ${web_page}/tavo.wasm
  COMMAND ${CMAKE_COMMAND} -E make_directory ${web_page}
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${TAVO_NODE} ${CMAKE_SOURCE_DIR}/web/pack.mjs
          ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/loader.js ${web_parts}/tavo.wasm ${web_page}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${web_parts}/tavo.wasm ${web_page}/tavo.wasm
  DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/loader.js ${CMAKE_SOURCE_DIR}/web/pack.mjs tavo_page
  COMMENT "Packing the page"
  VERBATIM)
add_custom_target(tavo_index ALL DEPENDS ${web_page}/index.html ${web_page}/tavo.wasm)

# The headless run under Node: the native program's headless path on the same sources.
add_executable(tavo_node ${CMAKE_SOURCE_DIR}/src/host/web/node_main.cpp)
target_compile_options(tavo_node PRIVATE ${TAVO_WARNINGS} ${web_compile})
target_link_libraries(tavo_node PRIVATE tavo_host)
target_link_options(tavo_node PRIVATE ${web_link_opt} -flto ${web_features} -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set_target_properties(tavo_node PROPERTIES OUTPUT_NAME tavo-node RUNTIME_OUTPUT_DIRECTORY ${web_out})

# The extended type's literals and conversions under Node (tests/web/run.sh compares them).
add_executable(extended_probe ${CMAKE_SOURCE_DIR}/tests/probe/extended_probe.cpp)
target_include_directories(extended_probe PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(extended_probe PRIVATE ${TAVO_WARNINGS} ${web_compile})
target_link_libraries(extended_probe PRIVATE tavo_platform)
target_link_options(extended_probe PRIVATE -Oz -flto -sENVIRONMENT=node -sSINGLE_FILE=1 -sEXIT_RUNTIME=1)
set_target_properties(extended_probe PROPERTIES OUTPUT_NAME extended-probe RUNTIME_OUTPUT_DIRECTORY ${web_out})
