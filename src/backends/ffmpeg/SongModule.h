// The song decoder the app installs: it loads the FFmpeg song module (lanebeat-songs-ffmpeg.so)
// on the first song opened, so a run that imports nothing never loads FFmpeg and the hundred-odd
// libraries behind it (about 20 ms of every start, the server's run check included). When the
// module or its libraries are missing it says so once and every song fails to open.
#pragma once

#include "platform/Log.h"
#include "platform/SongFile.h"

#include <filesystem>
#include <string>

namespace lb {

class LazySongDecoder final : public SongDecoder {
public:
  /// `module` empty: the module beside the running program, else the one the build made.
  explicit LazySongDecoder(std::filesystem::path module = {});
  std::unique_ptr<SongStream> Open(const std::filesystem::path& path, SongFormat format, std::string& error) override;
  /// True once the module is loaded (after the first Open).
  bool Loaded() const { return decoder_ != nullptr; }

private:
  void Load();
  std::filesystem::path module_;
  bool tried_ = false;
  SongDecoder* decoder_ = nullptr;  // the module's, alive until the process ends
  std::string loadError_;
};

/// The module's entry point: its decoder, whose log lines go to `host` (the program's log).
using SongModuleEntry = SongDecoder* (*)(LogSink* host);

}  // namespace lb
