// The audio-thread half of the mixer: voices (one clip playing on one channel), channel gains,
// and the mixing itself. The main thread talks to it only through a lock-free command queue,
// a queue of finished voices, per-voice atomics for positions, and a short lock around the
// spectrum history. Render never allocates, locks only that history, and does no file I/O.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "backends/mixer/SpscRing.h"
#include "platform/Audio.h"

namespace lb {

class ClipStream;
class Recorder;

/// A voice slot and the generation of its current use; stale ids simply match nothing.
struct VoiceId {
  std::uint16_t slot = 0xFFFF;
  std::uint32_t gen = 0;
  bool Valid() const { return slot != 0xFFFF; }
};

struct MixerCommand {
  enum class Kind : std::uint8_t { Start, Stop, Pause, Resume, SetLoop, ChannelGain, StopChannel };
  Kind kind = Kind::Stop;
  bool flag = false;  // Start: paused; SetLoop: loop; ChannelGain: mute
  std::uint16_t channel = 0;
  VoiceId voice;
  float gain = 1.0f;               // Start: volume scale; ChannelGain: volume
  bool loop = false;               // Start
  std::int64_t position = 0;       // Start: first frame
  std::int64_t frames = 0;         // Start: clip length at the output rate
  int channels = 1;                // Start: 1 or 2
  const float* samples = nullptr;  // Start: decoded clip, or null when streamed
  ClipStream* stream = nullptr;    // Start: streamed clip

  static MixerCommand ForVoice(Kind kind, VoiceId voice, bool flag = false) {
    MixerCommand c;
    c.kind = kind;
    c.voice = voice;
    c.flag = flag;
    return c;
  }
  static MixerCommand ForChannel(Kind kind, int channel, float volume = 1.0f, bool mute = false) {
    MixerCommand c;
    c.kind = kind;
    c.channel = static_cast<std::uint16_t>(channel);
    c.gain = volume;
    c.flag = mute;
    return c;
  }
};

class MixerCore {
public:
  static constexpr int kMaxVoices = 128;
  static constexpr int kMaxChannels = 256;
  static constexpr std::size_t kBlockFrames = 512;

  MixerCore();

  /// Main thread: queues a command; false when the queue is full.
  bool Send(const MixerCommand& command) { return commands.Push(command); }
  /// Main thread: the next voice that ended (naturally or stopped) since the last call.
  bool PopFinished(VoiceId& voice) { return finished.Pop(voice); }
  /// Main thread: whether `voice` has started and ended, and its position if it has started.
  bool Started(VoiceId voice, std::int64_t& position, bool& ended) const;
  std::uint64_t FramesOutput() const { return framesOut.load(std::memory_order_acquire); }
  /// Main thread: the latest 1024 left samples, oldest first; returns the frame after them.
  std::uint64_t CopyHistory(float* out);
  void SetRecorder(Recorder* recorder) { recording.store(recorder, std::memory_order_release); }
  Recorder* CurrentRecorder() const { return recording.load(std::memory_order_acquire); }

  /// Audio thread (or the main thread when no device thread runs): applies queued commands.
  void ApplyCommands();
  /// Audio thread: mixes `frames` stereo frames into `out` (overwriting it). Whole blocks within
  /// the first `unheard` frames are not mixed while nothing records (see Mixer::Render).
  void Render(float* out, std::size_t frames, std::size_t unheard = 0);

private:
  struct Voice {
    bool active = false, paused = false, loop = false;
    std::uint16_t channel = 0;
    std::uint32_t gen = 0;
    float scale = 1.0f;
    std::int64_t pos = 0, frames = 0;
    int channels = 1;
    const float* samples = nullptr;
    ClipStream* stream = nullptr;
    bool drained = false;  // a stream that ended and was played to its last frame
  };
  struct ChannelGain {
    float volume = 1.0f;
    bool mute = false;
  };

  void Apply(const MixerCommand& c);
  void RenderBlock(float* out, std::size_t frames, bool heard);
  void MixDecoded(Voice& v, float gain, float* out, std::size_t frames);
  void MixStreamed(Voice& v, float gain, float* out, std::size_t frames);
  void End(int slot);
  void Publish(int slot, bool ended);
  void WriteHistory(const float* out, std::size_t frames);

  std::array<Voice, kMaxVoices> voices{};
  std::array<ChannelGain, kMaxChannels> gains{};
  std::array<std::atomic<std::uint64_t>, kMaxVoices> published{};
  std::array<float, kBlockFrames * 2> streamScratch{};
  SpscRing<MixerCommand> commands;
  SpscRing<VoiceId> finished;
  std::atomic<Recorder*> recording{nullptr};

  std::mutex historyLock;
  std::array<float, kSpectrumWindowSize> history{};
  std::size_t historyPos = 0;
  std::atomic<std::uint64_t> framesOut{0};
};

}  // namespace lb
