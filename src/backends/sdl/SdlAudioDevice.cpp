// SDL2 audio output; see SdlAudioDevice.h.
#include "backends/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include <chrono>
#include <future>

#include "backends/mixer/Mixer.h"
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

void SdlAudioDevice::EndFrame(double) {
  mixer.Update();
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // Without threads nothing decodes ahead on its own: the frame tops the streams up, so the
  // browser's audio callback (between frames, on this same thread) never waits for a decode.
  mixer.Service();
#endif
}

void SdlAudioDevice::SetPaused(bool paused) {
  if (started) SDL_PauseAudioDevice(device, paused ? 1 : 0);
}

void SdlAudioDevice::Pull(void* user, std::uint8_t* stream, int bytes) {
  auto* self = static_cast<SdlAudioDevice*>(user);
  auto frames = static_cast<std::size_t>(bytes) / (sizeof(float) * kAudioOutputChannels);
  self->mixer.Render(reinterpret_cast<float*>(stream), frames);
}

}  // namespace lb
