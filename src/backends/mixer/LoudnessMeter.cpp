// libebur128 does the K-weighting and the gating; the block powers come from its 100 ms window.
#include "backends/mixer/LoudnessMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace lb {

// Feed cuts samples into blocks, passes them to libebur128 and stores one linear power per
// finished block. Stretch averages those powers without gating, while Integrated asks the library
// for its gated figure. Without a library state, Feed stores nothing and both report kSilence.
struct LoudnessMeter::Handle {
  ebur128_state* state = nullptr;
  ~Handle() {
    if (state) ebur128_destroy(&state);
  }
};

LoudnessMeter::LoudnessMeter(int rate)
    : handle(std::make_unique<Handle>()), blockFrames(std::size_t(rate * kBlockSeconds)) {
  handle->state = ebur128_init(1, unsigned(rate), EBUR128_MODE_I);
  if (handle->state) ebur128_set_channel(handle->state, 0, EBUR128_DUAL_MONO);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::Feed(const float* mono, std::size_t frames) {
  ebur128_state* state = handle->state;
  if (!state) return;
  while (frames > 0) {
    // Stops at the block edge so the window read below covers exactly one block: with 4410-frame
    // blocks and 4000 frames in, 1000 more split into 410 and 590.
    const std::size_t take = std::min(frames, blockFrames - inBlock);
    ebur128_add_frames_float(state, mono, take);
    mono += take, frames -= take, inBlock += take;
    if (inBlock == blockFrames) {
      inBlock = 0;
      double lufs = kSilence;
      // Silence has no finite loudness; it still gets an entry, of almost no power, so indices
      // keep matching time.
      if (ebur128_loudness_window(state, unsigned(kBlockSeconds * 1000), &lufs) != EBUR128_SUCCESS ||
          !std::isfinite(lufs))
        lufs = -200.0;
      blockPower.push_back(std::pow(10.0, (lufs + 0.691) / 10.0));
    }
  }
}

double LoudnessMeter::Integrated() const {
  ebur128_state* state = handle->state;
  double lufs = kSilence;
  if (!state || ebur128_loudness_global(state, &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs)) return kSilence;
  return std::max(kSilence, lufs);
}

double LoudnessMeter::Stretch(double from, double to) const {
  // Blocks partly covered count whole: 0.25 to 0.5 s takes blocks 2, 3 and 4.
  const auto first = std::size_t(std::max(0.0, std::floor(from / kBlockSeconds)));
  const auto last = std::min(blockPower.size(), std::size_t(std::max(0.0, std::ceil(to / kBlockSeconds))));
  if (last <= first) return kSilence;
  double power = 0.0;
  for (std::size_t i = first; i < last; ++i) power += blockPower[i];
  power /= double(last - first);
  return power > 0.0 ? std::max(kSilence, -0.691 + 10.0 * std::log10(power)) : kSilence;
}

}  // namespace lb
