# CPU cost of SceneRenderer::Render per frame: the game scene mid-run (played by the built-in
# player on the headless backends) and a synthetic field of wall segments, against a renderer
# that only counts.
add_executable(bench_scene_render ${CMAKE_CURRENT_LIST_DIR}/bench_scene_render.cpp)
target_include_directories(bench_scene_render PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine)
target_link_libraries(bench_scene_render PRIVATE lb_app benchmark::benchmark)
