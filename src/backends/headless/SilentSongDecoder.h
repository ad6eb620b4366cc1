// An imported song as a replay plays it where the file is not at hand (the server, another
// machine): silence of the song's length under the path the run named. What shapes a run is the
// song's analysis, which the replay carries; the samples only feed the walls and the speakers.
#pragma once

#include "platform/SongFile.h"

#include <filesystem>

namespace lb {

class SilentSongDecoder final : public SongDecoder {
public:
  /// Opens `path` alone, as `seconds` of silence; any other path is refused like a missing file.
  SilentSongDecoder(std::filesystem::path path, double seconds) : path_(std::move(path)), seconds_(seconds) {}
  std::unique_ptr<SongStream> Open(const std::filesystem::path& path, SongFormat format, std::string& error) override;

private:
  std::filesystem::path path_;
  double seconds_;
};

}  // namespace lb
