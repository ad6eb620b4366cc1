// Pulling one frame's worth of output per game frame; see NullAudioDevice.h.
#include "backends/headless/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "backends/mixer/ClipStream.h"
#include "backends/mixer/Mixer.h"
#include "platform/Log.h"

namespace lb {

namespace {
// A pull is split so no streamed voice needs more than its buffer at once.
constexpr std::size_t kPullFrames = 4096;
static_assert(kPullFrames <= ClipStream::kBufferFrames);
// Frame times like 1/30 s are not exact in binary; without this 1600 could come out 1599.
constexpr double kFrameEpsilon = 1e-6;
}  // namespace

NullAudioDevice::NullAudioDevice(Mixer& owner, bool clock)
    : mixer(owner), buffer(kPullFrames * kAudioOutputChannels), byClock(clock) {
  mixer.AttachDevice(false);
}

NullAudioDevice::~NullAudioDevice() { mixer.DetachDevice(false); }

void NullAudioDevice::EndFrame(double frameSeconds) {
  if (!std::isfinite(frameSeconds) || frameSeconds < 0.0) {
    if (!warnedBadTime) Log::Warning("audio: frame time ", frameSeconds, " s ignored by the null device");
    warnedBadTime = true;
    frameSeconds = 0.0;
  }
  std::uint64_t frames = 0;
  if (byClock) {
    carry += frameSeconds * kAudioOutputRate;
    frames = static_cast<std::uint64_t>(std::floor(carry + kFrameEpsilon));
    carry -= static_cast<double>(frames);
  }
  Take(frames);
  mixer.DrainRecording();
  mixer.Update();
  mixer.WakeStreamer();
}

void NullAudioDevice::Take(std::uint64_t frames) {
  // Nothing runs between the pulls of one frame, so only its last spectrum window of output
  // can ever be read back (or all of it, when recording: the mixer sees to that).
  const std::uint64_t heardFrom = frames > kSpectrumWindowSize ? frames - kSpectrumWindowSize : 0;
  for (std::uint64_t done = 0; done < frames;) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames - done, kPullFrames));
    // The streamer decodes; this only waits for it when it is behind (the output is the same
    // either way, as the decoder works in fixed chunks).
    mixer.AwaitStreams(n);
    mixer.DrainRecording();
    const auto unheard = static_cast<std::size_t>(heardFrom > done ? std::min<std::uint64_t>(heardFrom - done, n) : 0);
    mixer.Render(buffer.data(), n, unheard);
    done += n;
  }
  pulled += frames;
}

}  // namespace lb
