// C++20's coroutine library under one name, lb::co. Emscripten's libc++ (Debian's 3.1.6, clang
// 14) has it only as <experimental/coroutine>, where clang 14 still looks for it; everywhere
// else it is <coroutine>. The routines use these names and stay the same in both builds.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace lb::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace lb::co
#else
#include <experimental/coroutine>
namespace lb::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace lb::co
#endif
