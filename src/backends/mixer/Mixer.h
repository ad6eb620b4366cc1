// Lanebeat's own mixer behind lb::Audio. The main thread owns clips, channels and voice slots;
// the device's audio thread (headless: the main thread) runs MixerCore::Render; streamed clips
// are decoded ahead by a streamer thread while any device is attached. Before a headless pull
// the main thread waits until every stream holds what the pull takes, so headless output is
// the same whatever the threads' timing, and the frame never pays for decoding.
// Does not: pan, apply fades or clip the output (it is float and left as mixed).
#pragma once

#include <array>
#include <cstdint>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "backends/mixer/MixerClip.h"
#include "backends/mixer/MixerCore.h"
#include "backends/mixer/SpectrumAnalyzer.h"
#include "platform/Audio.h"

namespace lb {

class ClipStream;
class KeepBudget;
class MixerChannel;
class Recorder;

struct MixerConfig {
  /// Folders searched, in order, by LoadResource.
  std::vector<std::filesystem::path> resourceRoots;
  /// With ClipLoadMode::Auto, clips longer than this are streamed rather than decoded.
  double streamAboveSeconds = 8.0;
  /// Bytes of decoded song passes kept for later loops and plays (0: songs are decoded on
  /// every pass). Worth it where decoding is most of the work (headless runs far faster than
  /// real time); a window plays in real time, where decoding costs little and memory counts.
  std::size_t keepDecodedBytes = 0;
};

class Mixer final : public Audio {
public:
  explicit Mixer(MixerConfig config);
  /// Closes the mixer; devices must be gone by then. Channels still alive turn inert.
  ~Mixer() override;
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  AudioClipPtr LoadResource(std::string_view path, ClipLoadMode mode = ClipLoadMode::Auto) override;
  AudioClipPtr LoadFile(const std::filesystem::path& path, ClipLoadMode mode = ClipLoadMode::Auto) override;
  AudioClipPtr LoadSong(const std::filesystem::path& path, const std::string& name, float gain,
                        double seconds = 0.0) override;
  std::unique_ptr<AudioChannel> CreateChannel() override;
  std::uint64_t GetSpectrum(float* out) override;
  bool StartRecording(const std::filesystem::path& path) override;
  std::uint64_t FramesOutput() const override { return core.FramesOutput(); }

  /// Device thread: mixes `frames` interleaved stereo frames into `out`. A caller that discards
  /// the output (headless) passes `unheard`: of the first `unheard` frames only what the
  /// spectrum or a recording can still read is mixed (the voices move on all the same); `out`
  /// is left undefined there.
  void Render(float* out, std::size_t frames, std::size_t unheard = 0) { core.Render(out, frames, unheard); }
  /// Fills every stream to the brim on the calling thread and writes queued recording to its
  /// file: for callers that pull without a device.
  void Service();
  /// Headless, before a pull of `frames`: returns once every stream holds that many (or has
  /// ended), waiting for the streamer, or decoding here when none runs or it is stuck.
  void AwaitStreams(std::size_t frames);
  /// Headless, once a frame: lets the streamer top up streams that have run down.
  void WakeStreamer();
  /// Writes queued recording to its file (the headless device, from the main thread).
  void DrainRecording();
  /// Main thread, once a frame: frees what finished voices held.
  void Update();
  /// A device starts pulling; `realtime` means from its own thread (the streamer then also
  /// writes the recording).
  void AttachDevice(bool realtime);
  /// The device stopped pulling for good (its thread has ended).
  void DetachDevice(bool realtime);
  /// Stops the streamer and finishes the recording. Called by the destructor; safe twice.
  void Close();

  /// Bytes held by live streams' buffers; a measure of what streaming costs.
  std::size_t StreamBufferBytes();
  /// Bytes of decoded passes kept or being recorded (within MixerConfig::keepDecodedBytes).
  std::size_t KeptBytes() const;

private:
  friend class MixerChannel;
  struct Slot {
    bool busy = false;
    std::uint32_t gen = 0;
    std::int64_t startPos = 0;
    std::shared_ptr<const MixerClip> clip;
    std::shared_ptr<ClipStream> stream;
  };

  AudioClipPtr Load(const std::filesystem::path& path, ClipLoadMode mode);
  VoiceId StartVoice(int channel, const std::shared_ptr<const MixerClip>& clip, std::int64_t startPos, bool loop,
                     float scale, bool paused);
  bool VoiceAlive(VoiceId voice) const;
  std::int64_t VoicePosition(VoiceId voice) const;
  bool Send(const MixerCommand& command);
  int FindFreeSlot();
  void Reclaim();
  void ReleaseSlot(Slot& slot);
  void ReleaseChannel(int index);
  void StartStreamer(bool drainRecording);
  void StopStreamer();
  /// The streamer's turn: one slice into each stream with room for it; true when any decoded.
  bool FillSlices();

  MixerConfig config;
  std::shared_ptr<KeepBudget> keepBudget;  // null when nothing is kept
  MixerCore core;
  SpectrumAnalyzer analyzer;
  std::array<float, kSpectrumWindowSize> spectrumInput{};
  std::array<Slot, MixerCore::kMaxVoices> slots{};
  std::array<MixerChannel*, MixerCore::kMaxChannels> channels{};
  std::unordered_map<std::string, std::weak_ptr<const MixerClip>> clipCache;
  std::unique_ptr<Recorder> recorder;
  bool realtime = false;
  int attachedDevices = 0;
  bool closed = false;
  bool warnedVoices = false, warnedQueue = false;

  // Streams the streamer fills; the list is shared with the streamer thread under streamLock.
  std::mutex streamLock;
  std::vector<std::shared_ptr<ClipStream>> streams;
  std::vector<std::shared_ptr<ClipStream>> serviceList;  // only the streamer touches it
  std::vector<std::shared_ptr<ClipStream>> awaitList;    // only the main thread touches it
  std::thread streamer;
  std::mutex streamerLock;
  std::condition_variable streamerWake;  // the streamer waits here for work
  std::condition_variable streamFilled;  // a headless pull waits here for the streamer
  bool streamerStop = false;
  bool streamerWork = false;
};

}  // namespace lb
