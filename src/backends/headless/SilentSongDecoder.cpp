// Frames are counted at the rate asked for, so the song ends on the frame the real one would.
#include "backends/headless/SilentSongDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lb {

namespace {

// Plays a fixed length of silence in place of a song. Open accepts only the path given at
// construction and hands out a stream, whose length in frames is worked out once from the seconds
// and the output rate. Read then advances a single position until that length is used up.
class SilentStream final : public SongStream {
public:
  // A rate or channel count of 0 or less falls back to a default. At 48000 Hz, 2.5 seconds make
  // 120000 frames; a negative length makes none.
  SilentStream(const std::filesystem::path& path, double seconds, SongFormat format)
      : rate_(format.sampleRate > 0 ? format.sampleRate : kSongRate),
        channels_(format.channels > 0 ? format.channels : 2),
        total_(std::uint64_t(std::llround(std::max(0.0, seconds) * double(rate_)))) {
    info_.title = path.stem().string();
    info_.duration = seconds;
    info_.sourceRate = kSongRate;
    info_.sourceChannels = 2;
    info_.codec = "silence";
  }
  const SongInfo& Info() const override { return info_; }
  int SampleRate() const override { return rate_; }
  int Channels() const override { return channels_; }
  std::size_t Read(float* out, std::size_t frames) override {
    // Capping at what is left keeps the unsigned subtraction from wrapping: with 100 frames left,
    // a request for 512 returns 100, the next 0.
    const std::size_t n = std::size_t(std::min<std::uint64_t>(frames, total_ - read_));
    std::fill(out, out + n * std::size_t(channels_), 0.0f);
    read_ += n;
    return n;
  }
  const std::string& Error() const override { return error_; }
  std::uint64_t FramesRead() const override { return read_; }

private:
  SongInfo info_;
  int rate_, channels_;
  std::uint64_t total_, read_ = 0;
  std::string error_;
};

}  // namespace

std::unique_ptr<SongStream> SilentSongDecoder::Open(const std::filesystem::path& path, SongFormat format,
                                                    std::string& error) {
  if (path != path_) {
    error = "the replay has no song " + path.string();
    return nullptr;
  }
  return std::make_unique<SilentStream>(path, seconds_, format);
}

}  // namespace lb
