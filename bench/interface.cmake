# bench_interface: the interface layer's cost per frame on a menu-sized screen tree: drawing
# every element to a renderer that draws nothing, routing a tap, and one ScreenRect look-up.
add_executable(bench_interface ${CMAKE_CURRENT_LIST_DIR}/bench_interface.cpp)
target_link_libraries(bench_interface PRIVATE lb_engine benchmark::benchmark)
