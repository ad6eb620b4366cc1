// The sound output the program picks; see AudioOutput.h.
#include "app/AudioOutput.h"

#include "backends/headless/NullAudioDevice.h"
#include "backends/sdl/SdlAudioDevice.h"
#include "platform/Log.h"

#include <SDL.h>

#include <chrono>
#include <future>

namespace lb {

namespace {

/// SDL's device while it is being opened on its own thread; then whichever device came of it.
class PendingAudioDevice final : public AudioDevice {
public:
  explicit PendingAudioDevice(Mixer& owner)
      : mixer(owner), opening(std::async(std::launch::async, [&m = owner] {
          auto opened = SdlAudioDevice::OpenPaused(m);
          // SDL keeps an error text per thread; this thread is not SDL's, so it frees it itself.
          SDL_TLSCleanup();
          return opened;
        })) {}
  ~PendingAudioDevice() override {
    // A game that ends before the open did waits for it, so SDL is left as it was found.
    if (opening.valid()) opening.get();
  }
  const char* Name() const override { return device ? device->Name() : "pending"; }
  void EndFrame(double frameSeconds) override {
    if (!device && opening.valid() && opening.wait_for(std::chrono::seconds(0)) == std::future_status::ready) Take();
    if (device) device->EndFrame(frameSeconds);
  }
  void SetPaused(bool value) override {
    paused = value;
    if (device) device->SetPaused(value);
  }

private:
  void Take() {
    const auto waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    std::unique_ptr<SdlAudioDevice> sdl = opening.get();
    if (sdl) {
      sdl->Start();
      device = std::move(sdl);
    } else {
      device = std::make_unique<NullAudioDevice>(mixer);
    }
    Log::Debug("start-up: audio device '", device->Name(), "' taken ", int(waited + 0.5),
               " ms after it was asked for (at the first frame's end at the earliest)");
    if (paused) device->SetPaused(true);
  }
  Mixer& mixer;
  std::chrono::steady_clock::time_point begun = std::chrono::steady_clock::now();
  std::future<std::unique_ptr<SdlAudioDevice>> opening;
  std::unique_ptr<AudioDevice> device;
  bool paused = false;
};

}  // namespace


std::unique_ptr<AudioDevice> OpenAudioDevice(Mixer& mixer, bool headless) {
  if (!headless) {
    if (auto device = SdlAudioDevice::Open(mixer)) return device;
  }
  return std::make_unique<NullAudioDevice>(mixer);
}

std::unique_ptr<AudioDevice> OpenAudioDeviceInBackground(Mixer& mixer) {
  return std::make_unique<PendingAudioDevice>(mixer);
}

}  // namespace lb
