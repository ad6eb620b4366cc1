// One play of a streamed clip: a decoder on its own file handle and a ring of decoded frames
// between the streamer (fills it) and the audio thread (drains it). The decoder wraps around
// at the end of the clip, so the ring always holds what a looping clip plays next; the audio
// thread stops a clip that does not loop at its length.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "backends/mixer/ClipDecoder.h"
#include "backends/mixer/SpscRing.h"

namespace lb {

class MixerClip;

class ClipStream {
public:
  /// Frames kept ahead of the audio thread; a headless pull never takes more than this at once.
  static constexpr std::size_t kBufferFrames = 16384;

  /// A stream of `clip` from `startFrame`, already filled; null (logged) when the file fails.
  static std::shared_ptr<ClipStream> Open(const MixerClip& clip, std::int64_t startFrame);

  /// Streamer side: decodes until the ring is full, but only once it holds fewer than
  /// `refillBelow` frames (by default whenever it has room). Never called on the audio thread.
  void Fill(std::size_t refillBelow = kBufferFrames);
  /// Audio-thread side: the decoded frames, interleaved, Channels() wide.
  SpscRing<float>& Ring() { return ring; }
  int Channels() const { return channels; }
  /// Audio-thread side: true once the decoder has nothing more to give; what the ring holds
  /// when this is first seen true is the clip's last audio.
  bool Ended() const { return ended.load(std::memory_order_acquire); }
  /// Bytes held for decoding and buffering (not counting the codec's own state).
  std::size_t BufferBytes() const;

private:
  ClipStream(std::unique_ptr<ClipDecoder> decoder, int channels);
  std::unique_ptr<ClipDecoder> decoder;
  int channels;
  SpscRing<float> ring;
  std::vector<float> scratch;
  std::atomic<bool> ended{false};
};

}  // namespace lb
