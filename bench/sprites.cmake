add_executable(bench_sprites ${CMAKE_CURRENT_LIST_DIR}/bench_sprites.cpp)
target_link_libraries(bench_sprites PRIVATE lb_engine benchmark::benchmark)
