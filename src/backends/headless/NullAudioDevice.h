// The headless audio device: no sound card and no audio thread (the mixer's streamer decodes
// songs ahead). At the end of each frame it pulls
// exactly that frame's share of output frames from the mixer (1600 at 30 fps), carrying the
// fraction to the next frame, so output, spectrum and recording follow the game clock exactly.
// A replay's device instead takes what the recorded device took, when it took it (Take).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Audio.h"

namespace lb {

class Mixer;

class NullAudioDevice final : public AudioDevice {
public:
  /// Pulls from `mixer`, which must outlive this device; `byClock` false: only Take pulls.
  explicit NullAudioDevice(Mixer& mixer, bool byClock = true);
  ~NullAudioDevice() override;
  NullAudioDevice(const NullAudioDevice&) = delete;
  NullAudioDevice& operator=(const NullAudioDevice&) = delete;

  const char* Name() const override { return "null"; }
  /// Waits for streams that are behind, pulls round(carry + seconds × 48000) frames down, writes the recording.
  void EndFrame(double frameSeconds) override;
  /// Pulls `frames` output frames now (a replay's, before the frame that saw them taken).
  void Take(std::uint64_t frames);
  /// Frames pulled in all.
  std::uint64_t FramesPulled() const { return pulled; }

private:
  Mixer& mixer;
  std::vector<float> buffer;
  bool byClock;
  double carry = 0.0;
  std::uint64_t pulled = 0;
  bool warnedBadTime = false;
};

}  // namespace lb
