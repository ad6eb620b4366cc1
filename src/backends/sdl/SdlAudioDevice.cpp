// SDL2 audio output and the device factory; see SdlAudioDevice.h.
#include "backends/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include <chrono>
#include <future>

#include "backends/mixer/Mixer.h"
#include "backends/mixer/NullAudioDevice.h"
#include "platform/Log.h"

namespace lb {

namespace {
// About 21 ms per callback: short enough for jump sounds to land on the beat.
constexpr Uint16 kCallbackFrames = 1024;
}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(Mixer& mixer) {
  auto device = OpenPaused(mixer);
  if (device) device->Start();
  return device;
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::OpenPaused(Mixer& mixer) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning("audio: no sound device (SDL audio: ", SDL_GetError(), "); the game runs silent");
    return nullptr;
  }
  auto device = std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(mixer, 0));
  SDL_AudioSpec want{};
  want.freq = kAudioOutputRate;
  want.format = AUDIO_F32SYS;
  want.channels = kAudioOutputChannels;
  want.samples = kCallbackFrames;
  want.callback = &SdlAudioDevice::Pull;
  want.userdata = device.get();
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to the card's format, the mixer always sees 48 kHz float.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    Log::Warning("audio: no sound device (SDL: ", SDL_GetError(), "); the game runs silent");
    return nullptr;  // the device's destructor releases the audio subsystem
  }
  device->device = id;
  Log::Info("audio: SDL device open (", SDL_GetCurrentAudioDriver(), ", ", have.samples, " frames a pull)");
  return device;
}

void SdlAudioDevice::Start() {
  if (started) return;
  started = true;
  // The streamer must run before SDL starts asking for samples (a device opens paused).
  mixer.AttachDevice(true);
  SDL_PauseAudioDevice(device, 0);
}

SdlAudioDevice::SdlAudioDevice(Mixer& owner, std::uint32_t id) : mixer(owner), device(id) {}

SdlAudioDevice::~SdlAudioDevice() {
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // Returns once the callback has run for the last time.
  SDL_CloseAudioDevice(device);
  if (started) mixer.DetachDevice(true);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::EndFrame(double) { mixer.Update(); }

void SdlAudioDevice::SetPaused(bool paused) {
  if (started) SDL_PauseAudioDevice(device, paused ? 1 : 0);
}

void SdlAudioDevice::Pull(void* user, std::uint8_t* stream, int bytes) {
  auto* self = static_cast<SdlAudioDevice*>(user);
  auto frames = static_cast<std::size_t>(bytes) / (sizeof(float) * kAudioOutputChannels);
  self->mixer.Render(reinterpret_cast<float*>(stream), frames);
}

std::unique_ptr<AudioDevice> OpenAudioDevice(Mixer& mixer, bool headless) {
  if (!headless) {
    if (auto device = SdlAudioDevice::Open(mixer)) return device;
  }
  return std::make_unique<NullAudioDevice>(mixer);
}

namespace {

/// SDL's device while it is being opened on its own thread; then whichever device came of it.
class PendingAudioDevice final : public AudioDevice {
public:
  explicit PendingAudioDevice(Mixer& owner)
      : mixer(owner), opening(std::async(std::launch::async, [&m = owner] {
          auto device = SdlAudioDevice::OpenPaused(m);
          // SDL keeps an error text per thread; this thread is not SDL's, so it frees it itself.
          SDL_TLSCleanup();
          return device;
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
    Log::Debug("start-up: audio device '", device->Name(), "' taken ", int(waited + 0.5), " ms after it was asked for (at the first frame's end at the earliest)");
    if (paused) device->SetPaused(true);
  }
  Mixer& mixer;
  std::chrono::steady_clock::time_point begun = std::chrono::steady_clock::now();
  std::future<std::unique_ptr<SdlAudioDevice>> opening;
  std::unique_ptr<AudioDevice> device;
  bool paused = false;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenAudioDeviceInBackground(Mixer& mixer) {
  return std::make_unique<PendingAudioDevice>(mixer);
}

}  // namespace lb
