// The entry point of lanebeat-songs-ffmpeg.so: the FFmpeg song decoder, with this module's log
// (a copy of its own) passed on to the program's.
#include "backends/ffmpeg/FfmpegSongDecoder.h"
#include "backends/ffmpeg/SongModule.h"
#include "platform/Log.h"

namespace {

class ToHost final : public lb::LogSink {
public:
  explicit ToHost(lb::LogSink* to) : host(to) {}
  void Write(lb::LogLevel level, std::string_view text) override { host->Write(level, text); }

private:
  lb::LogSink* host;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) lb::SongDecoder* LanebeatSongDecoder(lb::LogSink* host) {
  static ToHost forward(host);
  static lb::FfmpegSongDecoder decoder;
  // The program filters by its own level; everything goes across.
  lb::Log::SetLevel(lb::LogLevel::Debug);
  lb::Log::AddSink(&forward);
  return &decoder;
}
