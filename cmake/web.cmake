# The browser build: the program as WebAssembly with its page, in ${CMAKE_BINARY_DIR}/site.
# zlib and libpng come built with emcc (tools/web_deps.sh, PNG_* and ZLIB_* set by the
# Makefile). The keyboard reuses the window's key rules, which speak in SDL's header types:
# SDL2's headers are read (from libsdl2-dev), its library is not linked.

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

set(WEB_SITE ${CMAKE_BINARY_DIR}/site)
set(web_page ${CMAKE_SOURCE_DIR}/web)
add_executable(polariskop app/web_main.cpp ${web_linux_calls})
set_target_properties(polariskop PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE})
target_link_libraries(polariskop PRIVATE polariskop_app polariskop_web polariskop_warnings)
target_link_options(
  polariskop PRIVATE
  -sENVIRONMENT=web
  # A poll that waits suspends the program and lets the browser run.
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=131072
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','UTF8ToString','allocateUTF8']"
  "-sEXPORTED_FUNCTIONS=['_main','_polariskop_render_printout','_malloc','_free']"
  --pre-js ${web_page}/pre.js)
set_property(TARGET polariskop APPEND PROPERTY LINK_DEPENDS ${web_page}/pre.js)

# The page's own files beside the program.
file(GLOB web_assets CONFIGURE_DEPENDS ${web_page}/*.html ${web_page}/*.css ${web_page}/page.js)
add_custom_target(
  web_site ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web_assets} ${WEB_SITE}
  DEPENDS ${web_assets}
  COMMENT "Copying the page into ${WEB_SITE}")
