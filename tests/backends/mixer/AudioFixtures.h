// Helpers for the mixer tests: temporary folders, sound files written with libsndfile, a
// headless mixer that pulls on request, and a log sink that keeps the lines it saw.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/mixer/Mixer.h"
#include "platform/Log.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace lb::test {


enum class FileKind { Wav16, WavFloat, Ogg, Flac };

/// Writes interleaved samples as a sound file; the folders are created as needed.
void WriteClip(const std::filesystem::path& path, FileKind kind, int rate, int channels,
               const std::vector<float>& samples);
/// Reads a whole sound file back (interleaved); `rate`, `channels` and `format` report its header.
std::vector<float> ReadClip(const std::filesystem::path& path, int& rate, int& channels, int& format);

/// A mono sine of `frequency` Hz.
std::vector<float> Sine(double frequency, float amplitude, int rate, std::int64_t frames);
/// A mono clip holding one value throughout.
std::vector<float> Constant(float value, std::int64_t frames);
/// A mono ramp: sample i is i / frames, so a sample tells where in the clip it came from.
std::vector<float> Ramp(std::int64_t frames);

/// A mixer with no device thread; tests pull its output directly.
class HeadlessMixer {
public:
  explicit HeadlessMixer(std::vector<std::filesystem::path> roots = {});
  explicit HeadlessMixer(MixerConfig config);
  Mixer& operator*() { return *mixer; }
  Mixer* operator->() { return mixer.get(); }
  /// Pulls `frames` stereo frames the way the null device does (service, render, reclaim).
  std::vector<float> Pull(std::size_t frames);

private:
  std::unique_ptr<Mixer> mixer;
};


}  // namespace lb::test
