// The song identity: our own fixed path from the file's samples to 16-bit mono at 44.1 kHz
// (mean of the channels, linear interpolation at exact rational positions, rounding half away
// from zero), so the hash does not change with FFmpeg's resampler or a tag edit.
#include "platform/Sha256.h"
#include "platform/SongFile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lb {

namespace {

constexpr std::uint64_t kOutRate = 44100;

class IdentityResampler {
public:
  IdentityResampler(std::uint64_t sourceRate, std::uint64_t outputs) : rate(sourceRate), wanted(outputs) {}

  void Add(double sample) { mono.push_back(sample); }

  /// Hashes every output sample whose inputs are in.
  void Emit(Sha256& hash) {
    while (produced < wanted) {
      const std::uint64_t num = produced * rate;
      const std::uint64_t index = num / kOutRate, rest = num % kOutRate;
      if (index + (rest ? 1 : 0) >= base + mono.size()) break;
      const double a = mono[index - base];
      const double y = rest ? a + (mono[index + 1 - base] - a) * (double(rest) / double(kOutRate)) : a;
      Put(hash, y);
      ++produced;
    }
    // Keep only what the next output can still need.
    const std::uint64_t next = produced * rate / kOutRate;
    if (next > base) {
      const std::uint64_t drop = std::min<std::uint64_t>(next - base, mono.size());
      mono.erase(mono.begin(), mono.begin() + std::ptrdiff_t(drop));
      base += drop;
    }
  }
  bool Done() const { return produced >= wanted; }
  std::uint64_t Produced() const { return produced; }

private:
  static void Put(Sha256& hash, double y) {
    const double scaled = std::clamp(std::round(y * 32768.0), -32768.0, 32767.0);
    const auto v = std::uint16_t(std::int16_t(scaled));
    const std::uint8_t bytes[2] = {std::uint8_t(v & 0xff), std::uint8_t(v >> 8)};
    hash.Update(bytes, 2);
  }
  std::uint64_t rate, wanted;
  std::uint64_t produced = 0;
  std::uint64_t base = 0;  // input index of mono[0]
  std::vector<double> mono;
};

}  // namespace

std::string SongIdentity(SongStream& stream, std::string& error) {
  const int channels = stream.Channels();
  const int rate = stream.SampleRate();
  if (channels < 1 || rate < 1) {
    error = "the song has no audio";
    return {};
  }
  IdentityResampler resampler(std::uint64_t(rate), std::uint64_t(kSongIdentitySeconds * kOutRate));
  Sha256 hash;
  std::vector<float> chunk(std::size_t(4096) * std::size_t(channels));
  while (!resampler.Done()) {
    const std::size_t got = stream.Read(chunk.data(), 4096);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      double sum = 0.0;
      for (int c = 0; c < channels; ++c) sum += double(chunk[i * std::size_t(channels) + std::size_t(c)]);
      resampler.Add(sum / channels);
    }
    resampler.Emit(hash);
  }
  if (!stream.Error().empty()) {
    error = stream.Error();
    return {};
  }
  if (resampler.Produced() == 0) {
    error = "the song has no audio";
    return {};
  }
  return hash.FinishHex();
}

std::string SongIdentity(SongDecoder& decoder, const std::filesystem::path& path, std::string& error) {
  auto stream = decoder.Open(path, SongFormat{0, 0}, error);
  if (!stream) return {};
  return SongIdentity(*stream, error);
}

}  // namespace lb
