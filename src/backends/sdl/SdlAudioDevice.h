// Sound through SDL2: a 48 kHz stereo float device whose callback, on SDL's audio thread,
// pulls straight from the mixer; the mixer's streamer thread decodes ahead meanwhile. When it
// cannot open, the program (app/AudioOutput) falls back to the null device.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Audio.h"

namespace lb {

class Mixer;

class SdlAudioDevice final : public AudioDevice {
public:
  /// The default output device, playing; null (one log line) when SDL has no working device.
  /// `mixer` must outlive the device.
  static std::unique_ptr<SdlAudioDevice> Open(Mixer& mixer);
  /// The first half of Open, safe on any thread: the device opened but silent, the mixer not
  /// yet told. Start() (on the mixer's thread) begins playing.
  static std::unique_ptr<SdlAudioDevice> OpenPaused(Mixer& mixer);
  void Start();
  /// Stops SDL's audio thread before the mixer is let go.
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  const char* Name() const override { return "sdl"; }
  /// SDL pulls on its own; each frame only frees what finished voices held.
  void EndFrame(double frameSeconds) override;
  void SetPaused(bool paused) override;

private:
  SdlAudioDevice(Mixer& mixer, std::uint32_t device);
  static void Pull(void* user, std::uint8_t* stream, int bytes);
  Mixer& mixer;
  std::uint32_t device;
  bool started = false;
};

}  // namespace lb
