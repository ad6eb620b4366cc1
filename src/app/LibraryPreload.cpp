// Loading libraries ahead of their use; see LibraryPreload.h.
//
// Why this is safe: glibc's dlopen may be called from any thread, and its loader lock makes the
// main thread's own loads (SDL's, the video decoder's) wait for a load under way here rather than
// run beside it. Nothing in the loaded libraries is called from here: their constructors run as
// at any load, and the libraries are never closed, so no handle SDL or a module loader holds can
// be unloaded under it.
#include "app/LibraryPreload.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include <dlfcn.h>
#include <link.h>

namespace lb::app {

namespace {
bool Load(const std::filesystem::path& library) { return dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr; }
}  // namespace

LibraryPreload::LibraryPreload(bool graphics, std::vector<std::filesystem::path> modules)
    : graphics_(graphics), modules_(std::move(modules)) {
  thread_ = std::thread([this] {
    if (graphics_) loaded_ += LoadGraphicsLibraries();
    for (const std::filesystem::path& module : modules_)
      if (Load(module)) ++loaded_;
  });
}

LibraryPreload::~LibraryPreload() { Wait(); }

int LibraryPreload::Wait() {
  if (thread_.joinable()) thread_.join();
  return loaded_;
}

bool MesaIsNotTheVendor() {
  // The GL dispatcher takes the vendor the user names; with NVIDIA's own driver in the kernel
  // the X server names NVIDIA's. Either way Mesa and its LLVM would be loaded for nothing.
  if (const char* vendor = std::getenv("__GLX_VENDOR_LIBRARY_NAME"); vendor && *vendor)
    return std::string_view(vendor) != "mesa";
  std::error_code error;
  return std::filesystem::exists("/proc/driver/nvidia/version", error);
}

int LoadGraphicsLibraries() {
  void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!gl) return 0;
  int loaded = 1;
  if (MesaIsNotTheVendor()) return loaded;
  if (Load("libGLX_mesa.so.0")) ++loaded;
  // The driver folder sits beside the GL library, unless the user points Mesa elsewhere.
  std::filesystem::path dri;
  if (const char* env = std::getenv("LIBGL_DRIVERS_PATH"); env && *env) {
    const std::string paths(env);
    dri = paths.substr(0, paths.find(':'));
  } else if (link_map* map = nullptr; dlinfo(gl, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
    dri = std::filesystem::path(map->l_name).parent_path() / "dri";
  }
  std::error_code error;
  if (!dri.empty() && std::filesystem::is_regular_file(dri / "swrast_dri.so", error) && Load(dri / "swrast_dri.so"))
    ++loaded;
  return loaded;
}

}  // namespace lb::app
