# bench_physics: the cost of one Bullet step and of the game's casts on a course-sized world.
add_executable(bench_physics ${CMAKE_CURRENT_LIST_DIR}/bench_physics.cpp)
target_link_libraries(bench_physics PRIVATE lb_backend_bullet benchmark::benchmark)
