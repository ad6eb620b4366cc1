# bench_game: CPU time of one frame of the whole game scene, headless, with the built-in player
# playing, the mixer on its null device (mixing and spectrum included) and Bullet physics.
add_executable(bench_game ${CMAKE_CURRENT_LIST_DIR}/bench_game.cpp)
target_link_libraries(bench_game PRIVATE lb_app benchmark::benchmark)
target_compile_definitions(bench_game PRIVATE LB_ASSET_DIR="${LB_ASSET_DIR}")
if(TARGET lb_assets)
  add_dependencies(bench_game lb_assets)
endif()
