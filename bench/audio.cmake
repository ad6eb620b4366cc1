# Audio: one spectrum pass, the mixer's CPU per second of output, streamed songs' memory.
add_executable(bench_audio ${CMAKE_CURRENT_LIST_DIR}/bench_audio.cpp)
target_link_libraries(bench_audio PRIVATE lb_backend_mixer lb_backend_headless benchmark::benchmark)
pkg_check_modules(BENCH_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(bench_audio PRIVATE PkgConfig::BENCH_SNDFILE)
