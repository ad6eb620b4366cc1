// Filling a stream's ring from its decoder; see ClipStream.h.
#include "backends/mixer/ClipStream.h"

#include "backends/mixer/MixerClip.h"

namespace lb {

namespace {
constexpr std::size_t kScratchFrames = 2048;
}

std::shared_ptr<ClipStream> ClipStream::Create(const MixerClip& clip, std::int64_t startFrame) {
  return std::shared_ptr<ClipStream>(new ClipStream(clip.Path(), startFrame, clip.Format().channels));
}

ClipStream::ClipStream(std::filesystem::path filePath, std::int64_t start, int channelCount)
    : path(std::move(filePath)),
      startFrame(start),
      channels(channelCount),
      ring(kBufferFrames * channelCount),
      scratch(kScratchFrames * channelCount) {}

bool ClipStream::OpenDecoder() {
  decoder = ClipDecoder::Open(path);
  // The file was readable when the clip loaded; if it no longer is, the play is silent.
  if (!decoder || decoder->Format().channels != channels) {
    decoder.reset();
    ended.store(true, std::memory_order_release);
    return false;
  }
  if (startFrame > 0) decoder->Seek(startFrame);
  return true;
}

std::size_t ClipStream::Fill(std::size_t minRoom, std::size_t maxFrames) {
  std::lock_guard lock(fillLock);
  if (ended.load(std::memory_order_relaxed)) return 0;
  if (ring.WriteAvailable() / channels < minRoom) return 0;
  if (!decoder && !OpenDecoder()) return 0;
  std::size_t decoded = 0;
  while (decoded < maxFrames) {
    std::size_t room = std::min(ring.WriteAvailable() / channels, maxFrames - decoded);
    if (room == 0) break;
    std::size_t got = decoder->Read(scratch.data(), std::min(room, kScratchFrames), true);
    if (got > 0) ring.Write(scratch.data(), got * channels);
    decoded += got;
    if (decoder->Finished()) ended.store(true, std::memory_order_release);
    if (got == 0 || decoder->Finished()) break;
  }
  return decoded;
}

std::size_t ClipStream::BufferBytes() const { return (ring.Capacity() + scratch.capacity()) * sizeof(float); }

}  // namespace lb
