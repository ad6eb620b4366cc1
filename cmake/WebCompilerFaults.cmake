# Emscripten 3.1.6's clang 14 crashes while splitting two of the game's coroutines at -O2 and
# above ("While splitting coroutine"); those files are compiled at -O1, out of the unity batches
# so the flag stays theirs. Included after src/, whose targets these files belong to.
set(lb_coroutine_crashers ui/Popup.cpp ui/TweenObj.cpp)
foreach(file ${lb_coroutine_crashers})
  set_source_files_properties("${CMAKE_SOURCE_DIR}/src/${file}" DIRECTORY "${CMAKE_SOURCE_DIR}/src/ui"
    PROPERTIES COMPILE_OPTIONS "-O1" SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
