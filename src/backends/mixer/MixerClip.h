// A clip as the mixer holds it: either its samples decoded at the output rate (effects), or
// only the file and its format, so that each play streams it from disk (songs).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/mixer/ClipDecoder.h"
#include "platform/Audio.h"

namespace lb {

class MixerClip final : public AudioClip {
public:
  /// Reads `path`; Auto streams it when longer than `streamAboveSeconds`. Null (logged) when
  /// it is not audio.
  static std::shared_ptr<const MixerClip> Load(const std::filesystem::path& path, ClipLoadMode mode,
                                               double streamAboveSeconds);

  const std::string& Name() const override { return name; }
  double Length() const override;
  int SourceRate() const override { return format.sourceRate; }
  int Channels() const override { return format.channels; }
  bool IsStreamed() const override { return streamed; }

  const ClipFormat& Format() const { return format; }
  const std::filesystem::path& Path() const { return path; }
  /// Decoded samples, interleaved, Format().outputFrames long; empty when streamed.
  const std::vector<float>& Samples() const { return samples; }
  /// Bytes this clip holds for its samples (0 when streamed).
  std::size_t SampleBytes() const { return samples.capacity() * sizeof(float); }

private:
  MixerClip() = default;
  std::filesystem::path path;
  std::string name;
  ClipFormat format;
  bool streamed = false;
  std::vector<float> samples;
};

}  // namespace lb
