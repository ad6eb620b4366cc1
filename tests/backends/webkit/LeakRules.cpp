// Leak checking of the web-view test under AddressSanitizer: GTK, GLib and WebKit keep their
// types, caches and the connection to the web process for the life of the process, and they
// are never unloaded, so what they hold at exit is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libwebkit2gtk-4.1.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n"
         "leak:libfontconfig.so\n"
         "leak:libcairo.so\n"
         "leak:libpango\n"
         "leak:libX11.so\n";
}
