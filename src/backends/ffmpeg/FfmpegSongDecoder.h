// The song decoder on FFmpeg (libavformat, libavcodec, libswresample): opens a file or a buffer
// in memory, reads its title and artist tags, checks it against the limits of a song we play,
// and streams its first audio stream as float samples in the format asked for. It does not
// seek. The game loads it as a module on the first song (SongModule.h); tools and tests link it in.
#pragma once

#include "platform/SongFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lb {

class FfmpegSongDecoder final : public SongDecoder {
public:
  /// Quiets FFmpeg's own log (for the whole process): a bad file gets our one line instead.
  FfmpegSongDecoder();
  std::unique_ptr<SongStream> Open(const std::filesystem::path& path, SongFormat format, std::string& error) override;
  /// The same, for a whole file held in memory (`name` stands for its file name in the title
  /// and the log). The stream keeps its own copy of `bytes`.
  static std::unique_ptr<SongStream> OpenMemory(std::vector<std::uint8_t> bytes, const std::string& name,
                                                SongFormat format, std::string& error);
};

}  // namespace lb
