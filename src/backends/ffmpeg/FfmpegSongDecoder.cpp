// The song decoder's entry points: a file or a buffer becomes a checked, open FfmpegSong.
#include "backends/ffmpeg/FfmpegSongDecoder.h"

#include "backends/ffmpeg/FfmpegSong.h"
#include "platform/Log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace lb {

namespace {

// Both ways in build a SongInput first and pass it here with the outcome of opening it. It is then
// moved into an FfmpegSong, so the returned stream owns its source and nothing else has to outlive
// it. A failure at either step ends the same way: one warning with the reason held in `error`, and
// a null result.
std::unique_ptr<SongStream> OpenInput(std::unique_ptr<SongInput> input, bool opened, const std::string& name,
                                      SongFormat format, std::string& error) {
  if (opened) {
    auto song = std::make_unique<FfmpegSong>();
    if (song->Open(std::move(input), name, format, error)) return song;
  }
  Log::Warning("song \"", name, "\": cannot play this file: ", error);
  return nullptr;
}

}  // namespace

// OpenMemory is static and does not pass through here, so it runs at whatever level is set by
// then.
FfmpegSongDecoder::FfmpegSongDecoder() { av_log_set_level(AV_LOG_FATAL); }

std::unique_ptr<SongStream> FfmpegSongDecoder::Open(const std::filesystem::path& path, SongFormat format,
                                                    std::string& error) {
  auto input = std::make_unique<SongInput>();
  const bool opened = input->OpenFile(path, error);
  return OpenInput(std::move(input), opened, path.string(), format, error);
}

std::unique_ptr<SongStream> FfmpegSongDecoder::OpenMemory(std::vector<std::uint8_t> bytes, const std::string& name,
                                                          SongFormat format, std::string& error) {
  auto input = std::make_unique<SongInput>();
  const bool opened = input->OpenMemory(std::move(bytes), error);
  return OpenInput(std::move(input), opened, name, format, error);
}

}  // namespace lb
