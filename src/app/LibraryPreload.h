// Loads shared libraries on a thread of its own while the main thread reads its settings, builds
// the world and loads the first scene: the GL driver that SDL's window is about to load (with the
// software rasteriser's LLVM, the longest load of the whole start) and modules the first scene
// needs. Their real user later finds each one loaded and its dlopen only counts a reference.
#pragma once

#include <filesystem>
#include <thread>
#include <vector>

namespace lb::app {

class LibraryPreload {
public:
  /// Starts loading, in this order, the window's graphics libraries when `graphics` is set (see
  /// LoadGraphicsLibraries), then `modules`; a name without a slash is looked up as dlopen does.
  LibraryPreload(bool graphics, std::vector<std::filesystem::path> modules);
  /// Waits for the loads still under way. The libraries stay loaded until the process ends.
  ~LibraryPreload();
  LibraryPreload(const LibraryPreload&) = delete;
  LibraryPreload& operator=(const LibraryPreload&) = delete;

  /// Waits until every load is done; how many of the libraries could be loaded.
  int Wait();

private:
  bool graphics_;
  std::vector<std::filesystem::path> modules_;
  int loaded_ = 0;
  std::thread thread_;
};

/// Loads what SDL's OpenGL window loads on Linux: the GL dispatch library (by the name SDL asks
/// for), Mesa's GLX and the DRI driver beside them (Mesa's drivers are one file under many
/// names, so the software one stands for all). How many of them were there to load.
/// Only the GL library where Mesa is not the vendor (see MesaIsNotTheVendor).
int LoadGraphicsLibraries();

/// True when the GL dispatcher will not use Mesa: `__GLX_VENDOR_LIBRARY_NAME` names another
/// vendor, or (when it is unset) NVIDIA's kernel driver is there.
bool MesaIsNotTheVendor();

}  // namespace lb::app
