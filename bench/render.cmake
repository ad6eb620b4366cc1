# Render throughput: frames per second of a game-like scene at 540x960 (software GL under a
# private Xvfb when DISPLAY is unset), and the CPU cost of batching the scene's submissions.
if(TARGET lb_backend_gl AND TARGET lb_backend_sdl)
  add_executable(bench_render
    ${CMAKE_CURRENT_LIST_DIR}/bench_render.cpp
    ${CMAKE_SOURCE_DIR}/tests/backends/gl/XvfbDisplay.cpp)
  target_include_directories(bench_render PRIVATE ${CMAKE_SOURCE_DIR}/tests/backends/gl)
  target_link_libraries(bench_render PRIVATE lb_backend_gl lb_backend_sdl benchmark::benchmark)
endif()
