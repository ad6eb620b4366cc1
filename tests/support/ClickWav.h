// A song of the player's own for tests that drive the game program: a 16-bit mono WAV of clicks
// at a steady tempo over a quiet hum, which the game's decoder reads without any encoder.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace lb::test {

/// Clicks at `bpm` (a low one on each bar of four) for `seconds`.
inline void WriteClickWav(const std::filesystem::path& path, double bpm, double seconds) {
  const int rate = 22050;
  const std::uint32_t frames = std::uint32_t(seconds * rate);
  std::vector<std::int16_t> pcm(frames);
  const double beat = 60.0 / bpm;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const int k = int(t / beat);
    const double since = t - k * beat;
    double v = 0.05 * std::sin(2 * M_PI * 220 * t);
    if (since < 0.05) v += 0.6 * std::exp(-since * 60) * std::sin(2 * M_PI * (k % 4 == 0 ? 80 : 1200) * since);
    pcm[i] = std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32000));
  }
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + frames * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(frames * 2);
  out.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(frames * 2));
}

}  // namespace lb::test
