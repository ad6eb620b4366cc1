// Filling a stream's ring from its decoder; see ClipStream.h.
#include "backends/mixer/ClipStream.h"

#include "backends/mixer/MixerClip.h"

namespace lb {

namespace {
constexpr std::size_t kScratchFrames = 2048;
}

std::shared_ptr<ClipStream> ClipStream::Open(const MixerClip& clip, std::int64_t startFrame) {
  auto decoder = ClipDecoder::Open(clip.Path());
  if (!decoder) return nullptr;
  if (startFrame > 0) decoder->Seek(startFrame);
  int channels = decoder->Format().channels;
  auto stream = std::shared_ptr<ClipStream>(new ClipStream(std::move(decoder), channels));
  stream->Fill();
  return stream;
}

ClipStream::ClipStream(std::unique_ptr<ClipDecoder> clipDecoder, int channelCount)
    : decoder(std::move(clipDecoder)), channels(channelCount), ring(kBufferFrames * channelCount),
      scratch(kScratchFrames * channelCount) {}

void ClipStream::Fill(std::size_t refillBelow) {
  if (ended.load(std::memory_order_relaxed) || ring.ReadAvailable() / channels >= refillBelow) return;
  for (;;) {
    std::size_t room = ring.WriteAvailable() / channels;
    if (room == 0) return;
    std::size_t got = decoder->Read(scratch.data(), std::min(room, kScratchFrames), true);
    if (got > 0) ring.Write(scratch.data(), got * channels);
    if (decoder->Finished()) ended.store(true, std::memory_order_release);
    if (got == 0 || decoder->Finished()) return;
  }
}

std::size_t ClipStream::BufferBytes() const {
  return (ring.Capacity() + scratch.capacity()) * sizeof(float);
}

}  // namespace lb
