// The program's choice of sound output: the null device for headless runs, otherwise SDL's,
// falling back to the null device (with SDL's one log line) when there is no usable card, opened
// at once or on a thread of its own.
#pragma once

#include <memory>

#include "platform/Audio.h"

namespace lb {

class Mixer;

/// The null device when `headless`; otherwise SDL, falling back to the null device.
std::unique_ptr<AudioDevice> OpenAudioDevice(Mixer& mixer, bool headless);
/// As OpenAudioDevice, but SDL's device is opened on a thread of its own, so a slow or failing
/// sound system (about 100 ms to give up where there is no card) does not hold up the first
/// frame: until it is there the device pulls nothing (the song waits at its start); the first
/// EndFrame after the open ended takes SDL's device, or the null device when it failed.
std::unique_ptr<AudioDevice> OpenAudioDeviceInBackground(Mixer& mixer);

}  // namespace lb
