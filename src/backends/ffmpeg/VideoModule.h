// The video backend the window installs: it loads the FFmpeg decoder module on the first video
// opened (not at start-up), and when the module or its libraries are missing it says so once and
// the players go on keeping time only.
#pragma once

#include "platform/Video.h"

#include <filesystem>
#include <string>

namespace lb {

class LazyVideoBackend final : public VideoBackend {
public:
  /// `module` empty: the module beside the running program, else the one the build made.
  explicit LazyVideoBackend(std::filesystem::path module = {});
  std::unique_ptr<VideoStream> Open(const std::filesystem::path& file, std::string& error) override;
  /// Loads the module on the first call; false (said once in the log) when it cannot be loaded.
  bool Available() override;
  /// True once the module is loaded (after the first Open).
  bool loaded() const { return backend_ != nullptr; }

private:
  void Load();
  std::filesystem::path module_;
  VideoBackend* backend_ = nullptr;
  bool tried_ = false;
  std::string loadError_;
};

/// Where the decoder module is looked for when none is named.
std::filesystem::path DefaultVideoModule();

}  // namespace lb
