// One play of a streamed clip: a decoder on its own file handle and a ring of a few seconds of
// decoded frames between the streamer (fills it) and the thread that mixes (drains it). The
// decoder is opened and seeked by the first fill, so starting a song costs the caller nothing;
// it wraps around at the end of the clip, so the ring always holds what a looping clip plays
// next; the mixing side stops a clip that does not loop at its length. With a keep budget, a
// whole pass decoded from the clip's start is handed to the clip, and from then on the mixing
// side of this play and of every later one reads it instead of the ring, and nothing is decoded
// (the samples are the same: each pass decodes from a fresh start).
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

class KeepBudget;
class MixerClip;

class ClipStream {
public:
  /// Frames kept ahead of the mixing side (about 2.7 s); a headless pull never takes more at once.
  static constexpr std::size_t kBufferFrames = 131072;

  /// A stream of `clip` from `startFrame`, still empty: the first Fill opens the file (or reads
  /// the clip's kept pass). A file that fails then (logged) gives an ended, silent stream.
  /// `budget` (may be null: nothing is kept) bounds the passes it hands to the clip.
  static std::shared_ptr<ClipStream> Create(std::shared_ptr<const MixerClip> clip, std::int64_t startFrame,
                                            std::shared_ptr<KeepBudget> budget = nullptr);
  ~ClipStream();
  ClipStream(const ClipStream&) = delete;
  ClipStream& operator=(const ClipStream&) = delete;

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
  /// Mixing side: the clip's kept pass once this play reads it; from then on the ring gets
  /// nothing more, and what follows the ring's last frame is the kept pass's first. Read it
  /// before the ring.
  const float* KeptSamples() const { return direct.load(std::memory_order_acquire); }
  /// Mixing side: the next `frames` can be mixed without running short (or the clip has ended).
  bool Holds(std::size_t frames) const { return Ended() || KeptSamples() || ring.ReadAvailable() >= frames * channels; }
  /// Bytes held for decoding and buffering (not counting the codec's own state nor a kept pass).
  std::size_t BufferBytes() const;

private:
  ClipStream(std::shared_ptr<const MixerClip> clip, std::int64_t startFrame, std::shared_ptr<KeepBudget> budget);
  bool OpenDecoder();
  /// Decodes up to `frames` (within the current pass) into the ring, recording them when this
  /// pass is kept; returns the frames decoded.
  std::size_t Decode(std::size_t frames);
  /// At a pass's first frame: picks up a kept pass (the mixing side then reads it directly),
  /// or starts recording this one.
  void BeginPass();
  void EndPass();
  void DropRecording();

  std::shared_ptr<const MixerClip> clip;
  std::int64_t startFrame;
  int channels;
  std::mutex fillLock;  // one producer at a time
  std::unique_ptr<ClipDecoder> decoder;
  SpscRing<float> ring;
  std::vector<float> scratch;
  std::atomic<bool> ended{false};
  std::atomic<const float*> direct{nullptr};  // kept->data() once the ring is left behind
  // Passes are followed only for clips of known length, the only ones whose pass is fixed.
  bool followPasses = false;
  std::int64_t passFrames = 0;  // the clip's length at the output rate
  std::int64_t passPos = 0;     // output frame within the pass that the next fill gives
  std::shared_ptr<KeepBudget> budget;
  std::shared_ptr<const std::vector<float>> kept;
  std::vector<float> recording;  // this pass so far, while it is being kept
  bool recordingPass = false;
};

}  // namespace lb
