# The WebAssembly build (emcmake): the page (tavo.js and tavo.wasm beside index.html) and the
# headless run under Node (tavo-node.js). No SDL, libpng, tests or benchmarks here; the content
# generators run under Node through the cross-compiling emulator.
set(web_out ${CMAKE_BINARY_DIR})
set(web_subsystems pc platform sound engine3d effects2d scenes data show host)
set(web_core_sources ${CMAKE_SOURCE_DIR}/src/host/web/png_stored.cpp)
foreach(sub IN LISTS web_subsystems)
  file(GLOB sub_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${sub}/*.cpp)
  list(APPEND web_core_sources ${sub_sources})
endforeach()
# No window, threads or libpng: the window host, the real-time source and libpng's writer stay out.
list(FILTER web_core_sources EXCLUDE REGEX ".*/host/(sdl_[a-z_0-9]*|real_time|png_file)\\.cpp$")

# Size first; the show uses neither exceptions nor RTTI.
set(web_compile -Oz -fno-exceptions -fno-rtti)
add_library(tavo_core STATIC ${web_core_sources})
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
add_executable(tavo_page ${CMAKE_SOURCE_DIR}/src/host/web/web_host.cpp)
target_compile_options(tavo_page PRIVATE ${TAVO_WARNINGS} ${web_compile})
target_link_libraries(tavo_page PRIVATE tavo_core)
target_link_options(tavo_page PRIVATE
  -Oz -sENVIRONMENT=web -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 -sFILESYSTEM=0 -sMALLOC=emmalloc
  -sINITIAL_MEMORY=16777216 -sEXPORTED_RUNTIME_METHODS=[] -sINCOMING_MODULE_JS_API=[]
  -sMODULARIZE=1 -sEXPORT_NAME=Tavo)
set_target_properties(tavo_page PROPERTIES OUTPUT_NAME tavo RUNTIME_OUTPUT_DIRECTORY ${web_out})
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${web_out}/index.html COPYONLY)

# The headless run under Node: the native program's headless path on the same sources.
add_executable(tavo_node ${CMAKE_SOURCE_DIR}/src/host/web/node_main.cpp)
target_compile_options(tavo_node PRIVATE ${TAVO_WARNINGS} ${web_compile})
target_link_libraries(tavo_node PRIVATE tavo_core)
target_link_options(tavo_node PRIVATE -Oz -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set_target_properties(tavo_node PROPERTIES OUTPUT_NAME tavo-node RUNTIME_OUTPUT_DIRECTORY ${web_out})
