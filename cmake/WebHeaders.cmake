# The browser build's header-only libraries: Debian's -dev packages, as on the desktop. Their
# CMake files would put all of /usr/include (glibc's headers among them) on Emscripten's include
# path, so each library's own folder is linked into the build tree and only that is seen.
set(lb_web_headers "${CMAKE_BINARY_DIR}/debian-headers")
foreach(dir nlohmann glm stb)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: install the Debian packages in scripts/packages.txt")
  endif()
  file(MAKE_DIRECTORY "${lb_web_headers}")
  file(CREATE_LINK "/usr/include/${dir}" "${lb_web_headers}/${dir}" SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${lb_web_headers}")
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE "${lb_web_headers}")
