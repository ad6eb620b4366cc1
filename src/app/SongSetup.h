// The imported songs' machinery for one run: the FFmpeg song decoder (a module loaded on the
// first song opened), our beat analyser and the song library on the data folder and the music
// folder, installed for the game while it lives.
// A build without FFmpeg (LB_WINDOWED 0, the browser build) has the library with no decoder.
#pragma once

#include "audio/SongLibrary.h"
#include "backends/mixer/BeatAnalyzer.h"
#if LB_WINDOWED
#include "backends/ffmpeg/SongModule.h"
#endif

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace lb::app {

/// The music folder a run scans: `music.folder` when the settings name one; otherwise the
/// player's own music folder, unless `ownFolder` is false (headless runs and tests, which never
/// read the player's music unless told to).
std::filesystem::path MusicFolderSetting(const nlohmann::json& settings, bool ownFolder);

class SongSetup {
public:
  SongSetup(const std::filesystem::path& dataFolder, const std::filesystem::path& musicFolder);
  ~SongSetup();
  SongSetup(const SongSetup&) = delete;
  SongSetup& operator=(const SongSetup&) = delete;
  Marvolt::SongLibrary& library() { return *library_; }

private:
#if LB_WINDOWED
  LazySongDecoder decoder_;
#endif
  BeatAnalyzerFactory analyzers_;
  std::unique_ptr<Marvolt::SongLibrary> library_;
};

}  // namespace lb::app
