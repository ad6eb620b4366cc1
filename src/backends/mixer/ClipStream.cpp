// Filling a stream's ring from its decoder until the clip's kept pass takes over; see ClipStream.h.
#include "backends/mixer/ClipStream.h"

#include <algorithm>

#include "backends/mixer/MixerClip.h"

namespace lb {

namespace {
constexpr std::size_t kScratchFrames = 2048;
}

std::shared_ptr<ClipStream> ClipStream::Create(std::shared_ptr<const MixerClip> clip, std::int64_t startFrame,
                                               std::shared_ptr<KeepBudget> budget) {
  return std::shared_ptr<ClipStream>(new ClipStream(std::move(clip), startFrame, std::move(budget)));
}

ClipStream::ClipStream(std::shared_ptr<const MixerClip> streamedClip, std::int64_t start,
                       std::shared_ptr<KeepBudget> keepBudget)
    : clip(std::move(streamedClip)),
      startFrame(start),
      channels(clip->Format().channels),
      ring(kBufferFrames * channels),
      scratch(kScratchFrames * channels),
      budget(std::move(keepBudget)) {
  const ClipFormat& f = clip->Format();
  followPasses = f.lengthKnown && f.outputFrames > 0;
  passFrames = f.outputFrames;
  // The decoder clamps a seek the same way.
  passPos = std::clamp<std::int64_t>(startFrame, 0, passFrames);
}

ClipStream::~ClipStream() { DropRecording(); }

bool ClipStream::OpenDecoder() {
  decoder = clip->IsSong() ? ClipDecoder::OpenSong(clip->Path(), clip->Gain(), clip->SongSeconds())
                           : ClipDecoder::Open(clip->Path());
  // The file was readable when the clip loaded; if it no longer is, the play is silent.
  if (!decoder || decoder->Format().channels != channels) {
    decoder.reset();
    ended.store(true, std::memory_order_release);
    DropRecording();
    return false;
  }
  if (startFrame > 0) decoder->Seek(startFrame);
  return true;
}

std::size_t ClipStream::Fill(std::size_t minRoom, std::size_t maxFrames) {
  std::lock_guard lock(fillLock);
  if (ended.load(std::memory_order_relaxed) || direct.load(std::memory_order_relaxed)) return 0;
  if (ring.WriteAvailable() / channels < minRoom) return 0;
  std::size_t done = 0;
  while (done < maxFrames && !ended.load(std::memory_order_relaxed)) {
    std::size_t room = std::min(ring.WriteAvailable() / channels, maxFrames - done);
    if (room == 0) break;
    if (followPasses) {
      if (passPos >= passFrames) EndPass();
      if (passPos == 0) BeginPass();
      room = std::min(room, static_cast<std::size_t>(passFrames - passPos));
    }
    if (kept) {
      // At a pass's start, so the ring ends where the kept pass begins.
      direct.store(kept->data(), std::memory_order_release);
      break;
    }
    std::size_t got = Decode(room);
    done += got;
    if (got == 0) break;
  }
  return done;
}

std::size_t ClipStream::Decode(std::size_t frames) {
  if (!decoder && !OpenDecoder()) return 0;
  std::size_t got = decoder->Read(scratch.data(), std::min(frames, kScratchFrames), true);
  if (got > 0) ring.Write(scratch.data(), got * channels);
  if (recordingPass) recording.insert(recording.end(), scratch.data(), scratch.data() + got * channels);
  passPos += static_cast<std::int64_t>(got);
  if (decoder->Finished()) {
    ended.store(true, std::memory_order_release);
    DropRecording();
  }
  return got;
}

void ClipStream::BeginPass() {
  if (kept || recordingPass) return;
  kept = clip->KeptPass();
  if (kept) {
    // Careful: a decoder left open here would be a second copy of the song's state for nothing.
    decoder.reset();
    return;
  }
  if (budget && budget->TryTake(clip->PassBytes())) {
    recording.reserve(static_cast<std::size_t>(passFrames) * channels);
    recordingPass = true;
  }
}

void ClipStream::EndPass() {
  if (recordingPass) {
    // Only a pass that is the file's real audio is worth replaying; one with a read error or
    // nothing but padding is decoded again, as it would be without keeping.
    if (decoder && !decoder->Failed() && decoder->PassDecoded() > 0) {
      recordingPass = false;
      clip->Keep(std::move(recording), budget);
      recording = {};
    } else {
      DropRecording();
    }
  }
  passPos = 0;
}

void ClipStream::DropRecording() {
  if (!recordingPass) return;
  recordingPass = false;
  recording = {};
  budget->Give(clip->PassBytes());
}

std::size_t ClipStream::BufferBytes() const { return (ring.Capacity() + scratch.capacity()) * sizeof(float); }

}  // namespace lb
