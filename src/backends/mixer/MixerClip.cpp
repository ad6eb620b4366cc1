// Loading clips: whole decoding for effects, format only for streamed songs.
#include "backends/mixer/MixerClip.h"

#include "platform/Log.h"

namespace lb {

double MixerClip::Length() const {
  return format.sourceRate > 0 ? static_cast<double>(format.sourceFrames) / format.sourceRate : 0.0;
}

std::shared_ptr<const MixerClip> MixerClip::Load(const std::filesystem::path& path, ClipLoadMode mode,
                                                 double streamAboveSeconds) {
  auto decoder = ClipDecoder::Open(path);
  if (!decoder) return nullptr;
  auto clip = std::shared_ptr<MixerClip>(new MixerClip());
  clip->path = path;
  clip->name = path.stem().string();
  clip->format = decoder->Format();
  bool stream = mode == ClipLoadMode::Stream ||
                (mode == ClipLoadMode::Auto && clip->Length() > streamAboveSeconds);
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

}  // namespace lb
