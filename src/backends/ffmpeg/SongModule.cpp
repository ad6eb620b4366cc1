// Loading of the song module on first use, and the sink that takes its log lines into the
// program's own log. The module stays loaded until the process ends: its streams may outlive
// any one owner.
#include "backends/ffmpeg/SongModule.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <dlfcn.h>

namespace lb {

namespace {
constexpr const char* kModuleName = "lanebeat-songs-ffmpeg.so";

/// The module has a log of its own (its own copy of the code); its lines come here.
class HostLog final : public LogSink {
public:
  void Write(LogLevel level, std::string_view text) override {
    if (level >= Log::Level()) Log::Write(level, text);
  }
};

std::filesystem::path DefaultSongModule() {
  if (std::filesystem::path found = FindModule(kModuleName); !found.empty()) return found;
#ifdef LB_SONG_MODULE
  return LB_SONG_MODULE;
#else
  return kModuleName;
#endif
}
}  // namespace

LazySongDecoder::LazySongDecoder(std::filesystem::path module) : module_(std::move(module)) {}

void LazySongDecoder::Load() {
  if (tried_) return;
  tried_ = true;
  if (module_.empty()) module_ = DefaultSongModule();
  static HostLog host;
  void* handle = dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    loadError_ = "the song decoder cannot be loaded (" + std::string(why ? why : "unknown") + ")";
  } else if (auto* make = reinterpret_cast<SongModuleEntry>(dlsym(handle, "LanebeatSongDecoder"))) {
    decoder_ = make(&host);
    Log::Debug("songs: decoder loaded from ", module_.string());
  } else {
    loadError_ = "the song decoder " + module_.string() + " has no entry point";
  }
  if (!decoder_) Log::Warning("songs: ", loadError_, "; no song can be imported");
}

std::unique_ptr<SongStream> LazySongDecoder::Open(const std::filesystem::path& path, SongFormat format,
                                                  std::string& error) {
  Load();
  if (!decoder_) {
    error = loadError_;
    return nullptr;
  }
  return decoder_->Open(path, format, error);
}

}  // namespace lb
