// Leak checking of this test binary under AddressSanitizer. The system libraries behind the
// window (SDL's D-Bus connection, Mesa's GLX driver, Xlib) keep allocations for the life of
// the process, partly in driver code that is unloaded before the check, so they are ignored
// where they are made: while the window and its context are being opened.
#include "LeakHooks.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace lb::test {

std::unique_ptr<SdlWindow> OpenTestWindow(const WindowConfig& config) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler systemLibrariesOnly;
#endif
  return SdlWindow::Create(config);
}

void CheckLeaksNow() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
}

}  // namespace lb::test

extern "C" const char* __lsan_default_suppressions() {
  // Mesa's shader compiler caches a few objects on first use of a program; llvmpipe (in
  // swrast_dri.so) keeps a compiled variant's record for state first met in a draw.
  return "leak:libGLX_mesa.so\nleak:libLLVM\nleak:swrast_dri.so\n";
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
  // The GL driver and the modules loaded on first use (video decoder, web view) keep dynamic
  // TLS; the sanitizer's own record of it can be misread while it stops the threads for a
  // leak check, which then crashes ("Tracer caught signal 11", a block of DTLS with a wild
  // size). Our code's TLS is static and still scanned; only dynamic TLS is left out.
  return "intercept_tls_get_addr=0";
}
#endif
