// An audio service for the audio tests that plays nothing but remembers everything: clips have
// the length a test gives them, channels record their state and one-shots, and the spectrum
// is whatever the test puts in. Lets the tests see volumes, mutes and positions exactly.
#pragma once

#include "platform/Audio.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lbtest {

class FakeClip final : public lb::AudioClip {
public:
  FakeClip(std::string name, double length) : name_(std::move(name)), length_(length) {}
  const std::string& Name() const override { return name_; }
  double Length() const override { return length_; }
  int SourceRate() const override { return lb::kAudioOutputRate; }
  int Channels() const override { return 1; }
  bool IsStreamed() const override { return false; }

private:
  std::string name_;
  double length_;
};

struct OneShot {
  std::string clip;
  float scale;
};

class FakeChannel final : public lb::AudioChannel {
public:
  void SetClip(lb::AudioClipPtr c) override {
    clip = std::move(c);
    playing = paused = false;
    position = 0;
  }
  const lb::AudioClipPtr& Clip() const override { return clip; }
  void SetLoop(bool l) override { loop = l; }
  bool Loop() const override { return loop; }
  void SetVolume(float v) override { volume = std::clamp(v, 0.0f, 1.0f); }
  float Volume() const override { return volume; }
  void SetMute(bool m) override { mute = m; }
  bool Mute() const override { return mute; }
  void Play() override {
    playing = clip != nullptr;
    paused = false;
    position = 0;
    ++plays;
  }
  void Pause() override {
    if (playing) playing = false, paused = true;
  }
  void Resume() override {
    if (paused) paused = false, playing = true;
  }
  void Stop() override {
    playing = paused = false;
    position = 0;
  }
  bool IsPlaying() const override { return playing; }
  double Time() const override { return position; }
  void SetTime(double s) override { position = s; }
  void PlayOneShot(lb::AudioClipPtr c, float scale) override { oneShots.push_back({c ? c->Name() : "", scale}); }
  /// Whether a listener would hear the clip now.
  bool Audible() const { return playing && !mute; }
  std::string ClipName() const { return clip ? clip->Name() : ""; }

  lb::AudioClipPtr clip;
  bool loop = false, mute = false, playing = false, paused = false;
  float volume = 1.0f;
  double position = 0;
  int plays = 0;
  std::vector<OneShot> oneShots;
};

class FakeAudio final : public lb::Audio {
public:
  /// Length of clips by file stem ("jump"); others are 1 s long.
  std::map<std::string, double> lengths;
  /// Resource paths that hold a clip ("Music/BackgroundMusic").
  std::vector<std::string> resources;
  std::vector<std::string> loads;
  /// What the next spectrum passes read.
  std::vector<float> spectrum = std::vector<float>(lb::kSpectrumBins, 0.0f);
  int spectrumReads = 0;
  std::vector<FakeChannel*> channels;

  lb::AudioClipPtr LoadResource(std::string_view path, lb::ClipLoadMode) override {
    loads.emplace_back(path);
    if (std::find(resources.begin(), resources.end(), path) == resources.end()) return nullptr;
    return Make(std::filesystem::path(path).filename().string());
  }
  lb::AudioClipPtr LoadFile(const std::filesystem::path& path, lb::ClipLoadMode) override {
    loads.push_back(path.filename().string());
    return Make(path.stem().string());
  }
  std::unique_ptr<lb::AudioChannel> CreateChannel() override {
    auto c = std::make_unique<FakeChannel>();
    channels.push_back(c.get());
    return c;
  }
  std::uint64_t GetSpectrum(float* out) override {
    std::copy(spectrum.begin(), spectrum.end(), out);
    ++spectrumReads;
    return std::uint64_t(spectrumReads) * 1600u;
  }
  bool StartRecording(const std::filesystem::path&) override { return false; }
  std::uint64_t FramesOutput() const override { return 0; }

private:
  lb::AudioClipPtr Make(const std::string& name) {
    auto it = lengths.find(name);
    return std::make_shared<FakeClip>(name, it == lengths.end() ? 1.0 : it->second);
  }
};

}  // namespace lbtest
