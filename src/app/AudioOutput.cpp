// The sound output the program picks; see AudioOutput.h.
#include "app/AudioOutput.h"

#include "backends/headless/NullAudioDevice.h"
#include "backends/sdl/SdlAudioDevice.h"

namespace lb {

std::unique_ptr<AudioDevice> OpenAudioDevice(Mixer& mixer, bool headless) {
  if (!headless) {
    if (auto device = SdlAudioDevice::Open(mixer)) return device;
  }
  return std::make_unique<NullAudioDevice>(mixer);
}

}  // namespace lb
