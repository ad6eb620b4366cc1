// One play of a streamed clip: a decoder on its own file handle and a ring of a few seconds of
// decoded frames between the streamer (fills it) and the thread that mixes (drains it). The
// decoder is opened and seeked by the first fill, so starting a song costs the caller nothing;
// it wraps around at the end of the clip, so the ring always holds what a looping clip plays
// next; the mixing side stops a clip that does not loop at its length.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "backends/mixer/ClipDecoder.h"
#include "backends/mixer/SpscRing.h"

namespace lb {

class MixerClip;

class ClipStream {
public:
  /// Frames kept ahead of the mixing side (about 2.7 s); a headless pull never takes more at once.
  static constexpr std::size_t kBufferFrames = 131072;

  /// A stream of `clip` from `startFrame`, still empty: the first Fill opens the file. A file
  /// that fails then (logged) gives an ended, silent stream.
  static std::shared_ptr<ClipStream> Create(const MixerClip& clip, std::int64_t startFrame);

  /// Producer side: decodes at most `maxFrames` into the ring, and only once it has room for
  /// `minRoom` frames (by default whenever it has room). Returns the frames decoded. Any thread
  /// may call it, one at a time (it takes the stream's own lock), so the one that mixes can
  /// top a stream up itself; the samples are the same whoever decodes them.
  std::size_t Fill(std::size_t minRoom = 1, std::size_t maxFrames = SIZE_MAX);
  /// Mixing side: the decoded frames, interleaved, Channels() wide.
  SpscRing<float>& Ring() { return ring; }
  int Channels() const { return channels; }
  /// Mixing side: true once the decoder has nothing more to give; what the ring holds
  /// when this is first seen true is the clip's last audio.
  bool Ended() const { return ended.load(std::memory_order_acquire); }
  /// Mixing side: the next `frames` can be mixed without running short (or the clip has ended).
  bool Holds(std::size_t frames) const { return Ended() || ring.ReadAvailable() >= frames * channels; }
  /// Bytes held for decoding and buffering (not counting the codec's own state).
  std::size_t BufferBytes() const;

private:
  ClipStream(std::filesystem::path path, std::int64_t startFrame, int channels);
  bool OpenDecoder();

  std::filesystem::path path;
  std::int64_t startFrame;
  int channels;
  std::mutex fillLock;  // one producer at a time
  std::unique_ptr<ClipDecoder> decoder;
  SpscRing<float> ring;
  std::vector<float> scratch;
  std::atomic<bool> ended{false};
};

}  // namespace lb
