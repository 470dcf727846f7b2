# The browser build: the program as WebAssembly with its page, in ${CMAKE_BINARY_DIR}/site.
# zlib and libpng come built with emcc (tools/web_deps.sh, PNG_* and ZLIB_* set by the
# Makefile). The keyboard reuses the window's key rules, which speak in SDL's header types:
# SDL2's headers are read (from libsdl2-dev), its library is not linked.

# Two builds of the same program: single-threaded, where a poll that waits suspends the
# program (Asyncify) so that it runs on the page's own thread and needs nothing of the host;
# and threaded (POLARISKOP_WEB_THREADS), where the program runs on a thread of its own and
# the trace on as many as the browser has processors, which needs shared memory, i.e. a
# cross-origin isolated page. Both go into one site; the page picks one.
option(POLARISKOP_WEB_THREADS "The threaded browser build (polariskop-threads.js)" OFF)
set(WEB_SITE ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the site is built")
if(POLARISKOP_WEB_THREADS)
  target_compile_options(polariskop_base PUBLIC -pthread)
  target_link_options(polariskop_base PUBLIC -pthread)
endif()

# The glyph generator runs under node, reading the Unifont file from the host's disk.
target_link_options(font_gen PRIVATE -sNODERAWFS=1)

# The program throws its exits through the operations, so exceptions are caught everywhere.
target_compile_options(polariskop_base PUBLIC -fexceptions)
target_include_directories(polariskop_base PUBLIC ${PNG_INCLUDE_DIRS})
# Two Linux requests the browser's system does not define: asked all the same, they are
# refused there, and the core then does without (pages mapped on first touch, writes not
# cached ahead), as on a system without them.
set(web_linux_names ${CMAKE_BINARY_DIR}/generated/web_linux_names.h)
file(WRITE ${web_linux_names}
     "#pragma once\n#include <stdio.h>\n#include <sys/mman.h>\n"
     "#ifndef MADV_POPULATE_WRITE\n#define MADV_POPULATE_WRITE 23\n#endif\n"
     "#ifndef SEEK_HOLE\n#define SEEK_HOLE 4\n#endif\n")
target_compile_options(polariskop_base PUBLIC "SHELL:-include ${web_linux_names}")
target_link_options(polariskop_base PUBLIC -fexceptions)

set(SDL2_HEADERS /usr/include/SDL2 CACHE PATH "SDL2's headers (the types only)")
# Debian's SDL_config.h names the host's own configuration; the page needs only the types.
set(web_sdl_config ${CMAKE_BINARY_DIR}/generated/sdl-config)
file(WRITE ${web_sdl_config}/SDL2/_real_SDL_config.h
     "#pragma once\n#define HAVE_STDARG_H 1\n#define HAVE_STDDEF_H 1\n#define HAVE_STDINT_H 1\n")

file(GLOB web_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/*.cpp)
# The C library's missing calls go straight into the program, ahead of the libraries.
set(web_linux_calls ${CMAKE_SOURCE_DIR}/platform/web/linux_calls.cpp)
list(REMOVE_ITEM web_sources ${web_linux_calls})
add_library(polariskop_web STATIC ${web_sources} ${CMAKE_SOURCE_DIR}/platform/sdl/sdl_keyboard.cpp
                                  ${CMAKE_SOURCE_DIR}/platform/sdl/dom_keyboard.cpp)
target_include_directories(polariskop_web SYSTEM PRIVATE ${web_sdl_config} ${SDL2_HEADERS})
target_link_libraries(polariskop_web PUBLIC polariskop_platform PRIVATE polariskop_warnings)

set(web_page ${CMAKE_SOURCE_DIR}/web)
add_executable(polariskop app/main/web_main.cpp ${web_linux_calls})
set_target_properties(polariskop PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE})
target_link_libraries(polariskop PRIVATE polariskop_app polariskop_web polariskop_warnings)
if(POLARISKOP_WEB_THREADS)
  set_target_properties(polariskop PROPERTIES OUTPUT_NAME polariskop-threads)
  target_link_options(
    polariskop PRIVATE
    -sENVIRONMENT=web,worker
    # main() runs on a thread of its own, where a poll that waits may simply sleep; the
    # browser's thread keeps the page, the files and the canvas.
    -sUSE_PTHREADS=1
    -sPROXY_TO_PTHREAD=1
    # Workers for the program and its trace threads, loaded before it starts: a thread then
    # starts at once.
    -sPTHREAD_POOL_SIZE=navigator.hardwareConcurrency
    # The heap grows as a large run needs; the page's JavaScript reads it only for the
    # picture and the files.
    -Wno-pthreads-mem-growth
    -sMAXIMUM_MEMORY=2147483648)
else()
  # A poll that waits suspends the program and lets the browser run.
  target_link_options(polariskop PRIVATE -sENVIRONMENT=web -sASYNCIFY=1
                      -sASYNCIFY_STACK_SIZE=131072)
endif()
target_link_options(
  polariskop PRIVATE
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','UTF8ToString','allocateUTF8']"
  "-sEXPORTED_FUNCTIONS=['_main','_polariskop_render_printout','_malloc','_free']"
  --pre-js ${web_page}/pre.js)
set_property(TARGET polariskop APPEND PROPERTY LINK_DEPENDS ${web_page}/pre.js)

# The page's own files beside the program.
file(GLOB web_assets CONFIGURE_DEPENDS ${web_page}/*.html ${web_page}/*.css ${web_page}/page.js
     ${web_page}/isolation.js)
add_custom_target(
  web_site ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web_assets} ${WEB_SITE}
  DEPENDS ${web_assets}
  COMMENT "Copying the page into ${WEB_SITE}")

# The layer tests run in the single-threaded build's tree only.
if(POLARISKOP_WEB_THREADS)
  return()
endif()

# The layer test programs that apply to the browser's system run under node, on the host's
# files (make web-test runs them). The other layers' tests start the window or the
# command line, fork or use the host's devices: they are native-only.
set(GTEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources (libgtest-dev)")
set(WEB_NODE_TESTS base core CACHE STRING "The layers whose test programs run under node")
# Its expected bits follow from ray directions made with the host C library's sin and cos,
# which the browser's library rounds differently in the last place.
set(WEB_NODE_TESTS_LEFT_OUT SurfaceTrace.UntiltedPlateKeepsItsPhaseBits)
if(EXISTS ${GTEST_SOURCES}/googletest/src/gtest-all.cc)
  add_library(web_gtest STATIC ${GTEST_SOURCES}/googletest/src/gtest-all.cc
                               ${GTEST_SOURCES}/googlemock/src/gmock-all.cc
                               ${GTEST_SOURCES}/googlemock/src/gmock_main.cc)
  target_include_directories(web_gtest SYSTEM PUBLIC
    ${GTEST_SOURCES}/googletest/include ${GTEST_SOURCES}/googlemock/include
    PRIVATE ${GTEST_SOURCES}/googletest ${GTEST_SOURCES}/googlemock)
  target_compile_options(web_gtest PUBLIC -fexceptions)
  foreach(folder ${WEB_NODE_TESTS})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
    # Native-only: tests that mount a small file system or start a child process.
    foreach(test ${tests})
      file(READ ${test} text)
      if(text MATCHES "small_file_system.h|cli_process.h|watched_child.h")
        list(REMOVE_ITEM tests ${test})
        message(STATUS "native-only, not under node: ${test}")
      endif()
    endforeach()
    add_executable(node_test_${folder} ${tests} ${web_linux_calls})
    set_target_properties(node_test_${folder} PROPERTIES EXCLUDE_FROM_ALL ON)
    target_link_libraries(node_test_${folder} PRIVATE polariskop_app web_gtest polariskop_warnings)
    target_compile_definitions(node_test_${folder} PRIVATE
      POLARISKOP_SOURCE_DIR="${CMAKE_SOURCE_DIR}" POLARISKOP_CLI="" POLARISKOP_WINDOW="")
    target_link_options(node_test_${folder} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1
                        -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
    list(APPEND node_test_runs COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR}
         $<TARGET_FILE:node_test_${folder}> --gtest_brief=1
         "--gtest_filter=-${WEB_NODE_TESTS_LEFT_OUT}")
    list(APPEND node_test_programs node_test_${folder})
  endforeach()
  add_custom_target(web_node_tests ${node_test_runs} DEPENDS ${node_test_programs}
                    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                    COMMENT "The layer tests of ${WEB_NODE_TESTS} under node")
endif()
