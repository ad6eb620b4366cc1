# The browser build with Debian's Emscripten (the web preset). The C and C++ libraries come
# from build/web-deps/prefix (scripts/web-deps builds them from Debian's source packages), the
# header-only ones from Debian's -dev packages, and the generated media from the native build
# (its tools run on this machine, not in the browser).
set(LB_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "The libraries built by scripts/web-deps")
set(LB_GENERATED_ASSET_DIR "${CMAKE_SOURCE_DIR}/build/release/assets" CACHE PATH
  "The generated media, made by the native build's tools")
set(LB_WEB_OUTPUT_DIR "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the browser build's programs go")
if(NOT EXISTS "${LB_WEB_DEPS}/lib/libsqlite3.a")
  message(FATAL_ERROR "${LB_WEB_DEPS} holds no libraries: run scripts/web-deps (make web does)")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${LB_WEB_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${LB_WEB_DEPS}")
set(ENV{PKG_CONFIG_LIBDIR} "${LB_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(SQLite3_INCLUDE_DIR "${LB_WEB_DEPS}/include" CACHE PATH "")
set(SQLite3_LIBRARY "${LB_WEB_DEPS}/lib/libsqlite3.a" CACHE FILEPATH "")
include(cmake/WebHeaders.cmake)
# The game catches what its parsers throw (a server's answer that is not JSON, a damaged file):
# without exception handling a throw in the page would end the frame and the game with it.
# WebAssembly's own exceptions cost little size and nothing until one is thrown.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# clang 14 warns at every coroutine that its experimental library goes away in LLVM 15; this
# Emscripten has no other (platform/Coroutine.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)
