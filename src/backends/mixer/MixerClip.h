// A clip as the mixer holds it: either its samples decoded at the output rate (effects), or
// only the file and its format, so that each play streams it from disk (songs). A streamed
// clip may also keep one whole decoded pass, which later loops and plays read instead of the
// file, within a byte budget the mixer sets.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backends/mixer/ClipDecoder.h"
#include "platform/Audio.h"

namespace lb {

/// Bytes that streamed clips may keep as decoded passes, shared by the mixer, its streams and
/// the clips (a clip can outlive its mixer). Taken before a pass is recorded, so a recording
/// never overshoots; given back when the recording is dropped or the clip goes.
class KeepBudget {
public:
  explicit KeepBudget(std::size_t limitBytes) : limit(limitBytes) {}
  bool TryTake(std::size_t bytes);
  void Give(std::size_t bytes) { used.fetch_sub(bytes, std::memory_order_relaxed); }
  std::size_t Used() const { return used.load(std::memory_order_relaxed); }
  std::size_t Limit() const { return limit; }

private:
  const std::size_t limit;
  std::atomic<std::size_t> used{0};
};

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

  /// An imported song through the installed song decoder, streamed, scaled by `gain`, named
  /// `name`. Null (logged by the decoder) when it cannot be played.
  static std::shared_ptr<const MixerClip> LoadSong(const std::filesystem::path& path, const std::string& name,
                                                   float gain, double seconds = 0.0);
  /// True for an imported song: its streams decode it with the song decoder at Gain(), lasting
  /// SongSeconds() (0: as the file states).
  bool IsSong() const { return song; }
  float Gain() const { return gain; }
  double SongSeconds() const { return songSeconds; }

  const ClipFormat& Format() const { return format; }
  const std::filesystem::path& Path() const { return path; }
  /// Decoded samples, interleaved, Format().outputFrames long; empty when streamed.
  const std::vector<float>& Samples() const { return samples; }
  /// Bytes this clip holds for its samples (0 when streamed).
  std::size_t SampleBytes() const { return samples.capacity() * sizeof(float); }

  /// A streamed clip's whole pass from its first frame, Format().outputFrames long, once a
  /// stream has decoded one and the budget allowed keeping it; null before that.
  std::shared_ptr<const std::vector<float>> KeptPass() const;
  /// Keeps `pass` (whose bytes were taken from `budget`) unless one is kept already; the
  /// bytes go back to the budget when it is not kept or when the clip goes.
  void Keep(std::vector<float> pass, std::shared_ptr<KeepBudget> budget) const;
  /// Bytes of one whole pass as float, what keeping it takes from a budget.
  std::size_t PassBytes() const {
    return static_cast<std::size_t>(format.outputFrames) * format.channels * sizeof(float);
  }

  ~MixerClip() override;
  MixerClip(const MixerClip&) = delete;
  MixerClip& operator=(const MixerClip&) = delete;

private:
  MixerClip() = default;
  std::filesystem::path path;
  std::string name;
  ClipFormat format;
  bool streamed = false;
  bool song = false;
  float gain = 1.0f;
  double songSeconds = 0.0;
  std::vector<float> samples;
  // Streams on the streamer and main threads share the clip, hence the lock.
  mutable std::mutex keptLock;
  mutable std::shared_ptr<const std::vector<float>> kept;
  mutable std::shared_ptr<KeepBudget> keptBudget;
};

}  // namespace lb
