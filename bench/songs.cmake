# Imported songs: decoding and analysis of a 4-minute song, the first 30 s alone, the identity,
# and Debian's `aubio beat` on the same file (when installed) as the peer.
add_executable(bench_songs ${CMAKE_CURRENT_LIST_DIR}/bench_songs.cpp)
target_link_libraries(bench_songs PRIVATE lb_backend_songs lb_backend_songanalysis benchmark::benchmark)
pkg_check_modules(BENCH_SONG_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(bench_songs PRIVATE PkgConfig::BENCH_SONG_SNDFILE)
