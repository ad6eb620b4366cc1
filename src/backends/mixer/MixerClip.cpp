// Loading clips: whole decoding for effects, format only for streamed songs.
#include "backends/mixer/MixerClip.h"

#include "platform/Log.h"

#include <cmath>

namespace lb {

bool KeepBudget::TryTake(std::size_t bytes) {
  std::size_t now = used.load(std::memory_order_relaxed);
  do {
    if (bytes > limit || now > limit - bytes) return false;
  } while (!used.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
  return true;
}

MixerClip::~MixerClip() {
  if (kept && keptBudget) keptBudget->Give(PassBytes());
}

std::shared_ptr<const std::vector<float>> MixerClip::KeptPass() const {
  std::lock_guard lock(keptLock);
  return kept;
}

void MixerClip::Keep(std::vector<float> pass, std::shared_ptr<KeepBudget> budget) const {
  std::lock_guard lock(keptLock);
  // Two plays may record the same pass at once; the first one kept is the one read.
  if (kept || pass.size() != static_cast<std::size_t>(format.outputFrames) * format.channels) {
    if (budget) budget->Give(PassBytes());
    return;
  }
  kept = std::make_shared<const std::vector<float>>(std::move(pass));
  keptBudget = std::move(budget);
}

double MixerClip::Length() const {
  // A streamed clip that does not tell its length reports none rather than the decoder's cap.
  if (!format.lengthKnown || format.sourceRate <= 0) return 0.0;
  return static_cast<double>(format.sourceFrames) / format.sourceRate;
}

namespace {
/// Decodes a clip of unknown length whole, up to `maxFrames`; false when it is longer.
bool DecodeUnknownLength(ClipDecoder& decoder, std::int64_t maxFrames, std::vector<float>& samples) {
  const int ch = decoder.Format().channels;
  constexpr std::size_t kStep = 16384;
  std::size_t frames = 0;
  while (!decoder.Finished()) {
    if (static_cast<std::int64_t>(frames) > maxFrames) return false;
    samples.resize((frames + kStep) * ch);
    std::size_t got = decoder.Read(samples.data() + frames * ch, kStep, false);
    frames += got;
    if (got == 0) break;
  }
  samples.resize(frames * ch);
  samples.shrink_to_fit();
  return static_cast<std::int64_t>(frames) <= maxFrames;
}
}  // namespace

std::shared_ptr<const MixerClip> MixerClip::Load(const std::filesystem::path& path, ClipLoadMode mode,
                                                 double streamAboveSeconds) {
  auto decoder = ClipDecoder::Open(path);
  if (!decoder) return nullptr;
  auto clip = std::shared_ptr<MixerClip>(new MixerClip());
  clip->path = path;
  clip->name = path.stem().string();
  clip->format = decoder->Format();
  if (!clip->format.lengthKnown && mode != ClipLoadMode::Stream) {
    // Decoded to its real end, which gives it a length; past the streaming limit (Auto) it is
    // streamed after all.
    const auto limit = mode == ClipLoadMode::Auto ? std::llround(streamAboveSeconds * kAudioOutputRate)
                                                  : clip->format.outputFrames;
    if (DecodeUnknownLength(*decoder, limit, clip->samples)) {
      ClipFormat& f = clip->format;
      f.outputFrames = static_cast<std::int64_t>(clip->samples.size() / f.channels);
      f.sourceFrames = std::llround(static_cast<double>(f.outputFrames) * f.sourceRate / kAudioOutputRate);
      f.lengthKnown = true;
      return clip;
    }
    clip->samples = {};
    mode = ClipLoadMode::Stream;
  }
  bool stream = mode == ClipLoadMode::Stream || (mode == ClipLoadMode::Auto && clip->Length() > streamAboveSeconds);
  clip->streamed = stream;
  if (!stream) {
    const auto& f = clip->format;
    clip->samples.resize(static_cast<std::size_t>(f.outputFrames) * f.channels);
    std::size_t got = decoder->Read(clip->samples.data(), static_cast<std::size_t>(f.outputFrames), false);
    if (got != static_cast<std::size_t>(f.outputFrames)) {
      Log::Warning("audio: '", path.string(), "' decoded short (", got, " of ", f.outputFrames, " frames)");
    }
  }
  return clip;
}

std::shared_ptr<const MixerClip> MixerClip::LoadSong(const std::filesystem::path& path, const std::string& name,
                                                     float gain, double seconds) {
  auto decoder = ClipDecoder::OpenSong(path, gain, seconds);
  if (!decoder) return nullptr;
  auto clip = std::shared_ptr<MixerClip>(new MixerClip());
  clip->path = path;
  clip->name = name;
  clip->format = decoder->Format();
  clip->streamed = true;
  clip->song = true;
  clip->gain = gain;
  clip->songSeconds = seconds;
  return clip;
}

}  // namespace lb
