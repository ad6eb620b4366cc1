# bench_tween: one frame with many interface objects sliding and pulsing through the tweening
# facility, against the same frame with nothing tweening.
add_executable(bench_tween ${CMAKE_CURRENT_LIST_DIR}/bench_tween.cpp)
target_link_libraries(bench_tween PRIVATE lb_engine benchmark::benchmark)
