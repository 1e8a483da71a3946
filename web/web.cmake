# The WebAssembly build (emcmake): the page (tavo.js + tavo.wasm beside index.html) and the
# headless run under Node (tavo-node.js). No SDL, libpng, tests or benchmarks here; the content
# generators run under Node through the cross-compiling emulator.
set(web_out ${CMAKE_BINARY_DIR})
set(web_subsystems pc platform sound engine3d effects2d scenes data show)
set(show_sources)
foreach(sub IN LISTS web_subsystems)
  file(GLOB sub_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${sub}/*.cpp)
  list(APPEND show_sources ${sub_sources})
endforeach()

# Size first; exceptions and RTTI are not used by the show.
set(web_compile -Oz -fno-exceptions -fno-rtti)
add_library(tavo_core STATIC ${show_sources} ${CMAKE_SOURCE_DIR}/src/host/headless_host.cpp
  ${CMAKE_SOURCE_DIR}/src/host/benchmark.cpp)
target_include_directories(tavo_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_compile_options(tavo_core PRIVATE ${TAVO_WARNINGS} ${web_compile})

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
  endif()
endforeach()

# The page: the show on the main thread; its waits yield to the browser through asyncify.
set(web_page_link
  -Oz -sENVIRONMENT=web -sASYNCIFY=1 -sFILESYSTEM=0 -sMALLOC=emmalloc -sINITIAL_MEMORY=16777216
  -sASYNCIFY_STACK_SIZE=65536 -sEXPORTED_RUNTIME_METHODS=[] -sINCOMING_MODULE_JS_API=[]
  -sMODULARIZE=1 -sEXPORT_NAME=Tavo)
add_executable(tavo_page ${CMAKE_SOURCE_DIR}/src/host/web/web_host.cpp)
target_compile_options(tavo_page PRIVATE ${TAVO_WARNINGS} ${web_compile})
target_link_libraries(tavo_page PRIVATE tavo_core)
target_link_options(tavo_page PRIVATE ${web_page_link})
set_target_properties(tavo_page PROPERTIES OUTPUT_NAME tavo RUNTIME_OUTPUT_DIRECTORY ${web_out})
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${web_out}/index.html COPYONLY)

# The headless run under Node: the same show and headless host as the native program.
file(GLOB node_host_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/*.cpp)
list(FILTER node_host_sources EXCLUDE REGEX ".*/host/(sdl_[a-z_0-9]*|png_file|headless_host|benchmark)\\.cpp$")
add_executable(tavo_node ${CMAKE_SOURCE_DIR}/src/host/web/node_main.cpp ${CMAKE_SOURCE_DIR}/src/host/web/png_stored.cpp
  ${node_host_sources})
target_compile_options(tavo_node PRIVATE ${TAVO_WARNINGS} ${web_compile})
target_link_libraries(tavo_node PRIVATE tavo_core)
target_link_options(tavo_node PRIVATE -Oz -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set_target_properties(tavo_node PROPERTIES OUTPUT_NAME tavo-node RUNTIME_OUTPUT_DIRECTORY ${web_out})
