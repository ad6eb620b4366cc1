// Test helpers for the mixer; see AudioFixtures.h.
#include "AudioFixtures.h"

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace lb::test {

// `samples` should hold whole frames: the count is divided by `channels`, and a remainder is
// dropped. Throws if the file cannot be opened for writing.
void WriteClip(const std::filesystem::path& path, FileKind kind, int rate, int channels,
               const std::vector<float>& samples) {
  std::filesystem::create_directories(path.parent_path());
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  // The kind decides how exactly samples survive. WavFloat keeps them as they are, the 16-bit
  // kinds round them, and Vorbis is lossy, so exact comparisons need WavFloat.
  switch (kind) {
    case FileKind::Wav16: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
    case FileKind::WavFloat: info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT; break;
    case FileKind::Ogg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
    case FileKind::Flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
  }
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) throw std::runtime_error("cannot write fixture " + path.string() + ": " + sf_strerror(nullptr));
  // libsndfile counts frames here, not samples: 600 samples in 2 channels are 300 frames.
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
  sf_close(file);
}

std::vector<float> ReadClip(const std::filesystem::path& path, int& rate, int& channels, int& format) {
  // libsndfile wants the format field zero when it opens a file for reading, and fills in the rest
  // from the header.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) throw std::runtime_error("cannot read " + path.string() + ": " + sf_strerror(nullptr));
  std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  rate = info.samplerate;
  channels = info.channels;
  format = info.format;
  return samples;
}

std::vector<float> Sine(double frequency, float amplitude, int rate, std::int64_t frames) {
  std::vector<float> out(static_cast<std::size_t>(frames));
  for (std::int64_t i = 0; i < frames; ++i) {
    // The phase is worked out from the index in double precision, so no rounding error builds up
    // over a long clip.
    out[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
  }
  return out;
}

std::vector<float> Constant(float value, std::int64_t frames) {
  return std::vector<float>(static_cast<std::size_t>(frames), value);
}

std::vector<float> Ramp(std::int64_t frames) {
  std::vector<float> out(static_cast<std::size_t>(frames));
  // The last sample stays below 1: a ramp of 1000 frames ends at 0.999.
  for (std::int64_t i = 0; i < frames; ++i) out[i] = static_cast<float>(i) / static_cast<float>(frames);
  return out;
}

HeadlessMixer::HeadlessMixer(std::vector<std::filesystem::path> roots)
    : mixer(std::make_unique<Mixer>(MixerConfig{.resourceRoots = std::move(roots)})) {}

HeadlessMixer::HeadlessMixer(MixerConfig config) : mixer(std::make_unique<Mixer>(std::move(config))) {}

std::vector<float> HeadlessMixer::Pull(std::size_t frames) {
  std::vector<float> out(frames * kAudioOutputChannels);
  constexpr std::size_t kStep = 4096;
  // Each step is serviced before it is rendered, so streamed clips can be refilled along the way.
  // Pulling 10000 frames renders 4096, 4096 and 1808.
  for (std::size_t done = 0; done < frames; done += kStep) {
    mixer->Service();
    mixer->Render(out.data() + done * kAudioOutputChannels, std::min(kStep, frames - done));
  }
  // Service and Update run once more after the last render, and also when `frames` is 0, before
  // the caller looks at the channels' state.
  mixer->Service();
  mixer->Update();
  return out;
}

}  // namespace lb::test
