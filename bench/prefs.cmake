# Preferences store: read, write and end-of-frame commit costs.
add_executable(bench_prefs ${CMAKE_CURRENT_LIST_DIR}/bench_prefs.cpp)
target_link_libraries(bench_prefs PRIVATE lb_backend_sqlite benchmark::benchmark)
