// Loading of the decoder module on first use. The module stays loaded until the process ends:
// its streams may outlive any one owner, and unloading buys nothing here.
#include "backends/ffmpeg/VideoModule.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <chrono>

#include <dlfcn.h>
#include <unistd.h>

namespace lb {

namespace {
// Finds the decoder library, loads it once and passes each request to open a video on to it.
// Available and Open both go through Load, which leaves either a backend or an error text behind;
// Open hands that text to its caller.
constexpr const char* kModuleName = "lanebeat-video-ffmpeg.so";
}

std::filesystem::path DefaultVideoModule() {
  if (std::filesystem::path found = FindModule(kModuleName); !found.empty()) return found;
#ifdef LB_VIDEO_MODULE
  return LB_VIDEO_MODULE;
#else
  // A bare name without a slash makes dlopen search the system's library paths.
  return kModuleName;
#endif
}

LazyVideoBackend::LazyVideoBackend(std::filesystem::path module) : module_(std::move(module)) {}

void LazyVideoBackend::Load() {
  if (tried_) return;
  // Set before the attempt, so a failed load is neither retried nor logged again.
  tried_ = true;
  if (module_.empty()) module_ = DefaultVideoModule();
  const auto start = std::chrono::steady_clock::now();
  // RTLD_NOW resolves the module's functions here, so an unresolved one fails the load and not a
  // later call during playback.
  void* handle = dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    loadError_ = "the video decoder cannot be loaded (" + std::string(why ? why : "unknown") + ")";
  } else if (auto* make = reinterpret_cast<VideoBackend* (*)()>(dlsym(handle, "LanebeatVideoBackend"))) {
    backend_ = make();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    Log::Info("video: decoder loaded from ", module_.string(), " in ", ms.count(), " ms");
  } else {
    loadError_ = "the video decoder " + module_.string() + " has no entry point";
  }
  if (!backend_) Log::Warning("video: ", loadError_, "; videos only keep time");
}

bool LazyVideoBackend::Available() {
  Load();
  return backend_ != nullptr;
}

std::unique_ptr<VideoStream> LazyVideoBackend::Open(const std::filesystem::path& file, std::string& error) {
  Load();
  if (!backend_) {
    error = loadError_;
    return nullptr;
  }
  return backend_->Open(file, error);
}

}  // namespace lb
