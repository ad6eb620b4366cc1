// The program's choice of sound output: the null device for headless runs, otherwise SDL's,
// falling back to the null device (with SDL's one log line) when there is no usable card.
#pragma once

#include <memory>

#include "platform/Audio.h"

namespace lb {

class Mixer;

/// The null device when `headless`; otherwise SDL, falling back to the null device.
std::unique_ptr<AudioDevice> OpenAudioDevice(Mixer& mixer, bool headless);

}  // namespace lb
