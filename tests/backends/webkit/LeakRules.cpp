// Leak checking is off for the web-view test under AddressSanitizer: LeakSanitizer's tracer
// cannot stop WebKit's JavaScript threads (it crashes at exit), and what GTK, GLib and WebKit
// keep to the end of the process is theirs. Address and undefined-behaviour checks stay on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
