// The main-thread half of the mixer: loading, voice slots, the streamer and the recording.
#include "backends/mixer/Mixer.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "backends/mixer/ClipStream.h"
#include "backends/mixer/MixerChannel.h"
#include "backends/mixer/Recorder.h"
#include "backends/mixer/ResourcePath.h"
#include "platform/Log.h"

namespace lb {

namespace {
constexpr std::uint32_t kSlotGenMask = 0x7FFFFF;  // the width MixerCore publishes
constexpr auto kStreamerPeriod = std::chrono::milliseconds(5);
// The streamer decodes in slices and goes round the streams between them, so a pull waiting
// for one stream never waits for a whole ring of another.
constexpr std::size_t kSliceFrames = 8192;
// A headless pull wakes the streamer once a stream is down to three quarters of its ring: the
// decoding then runs in long, cache-warm stretches, and most frames wake nothing.
constexpr std::size_t kWakeBelowFrames = ClipStream::kBufferFrames / 4 * 3;
// A pull that waited this long for the streamer decodes for itself.
constexpr auto kAwaitLimit = std::chrono::milliseconds(500);
}  // namespace

Mixer::Mixer(MixerConfig mixerConfig) : config(std::move(mixerConfig)) {
  if (config.keepDecodedBytes > 0) keepBudget = std::make_shared<KeepBudget>(config.keepDecodedBytes);
}

Mixer::~Mixer() {
  Close();
  for (MixerChannel* channel : channels) {
    if (channel) channel->Orphan();
  }
}

AudioClipPtr Mixer::LoadResource(std::string_view path, ClipLoadMode mode) {
  if (!IsSafeResourcePath(path)) {
    Log::Warning("audio: refused resource path '", path, "' (it must be relative and stay in its root)");
    return nullptr;
  }
  auto file = FindResource(config.resourceRoots, path);
  if (!file) {
    Log::Warning("audio: no resource '", path, "' (.ogg, .wav or .flac) under the ", config.resourceRoots.size(),
                 " resource roots");
    return nullptr;
  }
  return Load(*file, mode);
}

AudioClipPtr Mixer::LoadFile(const std::filesystem::path& path, ClipLoadMode mode) { return Load(path, mode); }

AudioClipPtr Mixer::LoadSong(const std::filesystem::path& path, const std::string& name, float gain, double seconds) {
  // Not shared through the cache: a song's gain comes with its analysis and may change.
  return MixerClip::LoadSong(path, name, gain, seconds);
}

AudioClipPtr Mixer::Load(const std::filesystem::path& path, ClipLoadMode mode) {
  // The same file asked for again (menus reload their effects on every press) is shared.
  std::string key = std::to_string(static_cast<int>(mode)) + ':' + path.lexically_normal().string();
  if (auto it = clipCache.find(key); it != clipCache.end()) {
    if (auto clip = it->second.lock()) return clip;
  }
  auto clip = MixerClip::Load(path, mode, config.streamAboveSeconds);
  if (!clip) return nullptr;
  std::erase_if(clipCache, [](const auto& entry) { return entry.second.expired(); });
  clipCache[key] = clip;
  return clip;
}

std::unique_ptr<AudioChannel> Mixer::CreateChannel() {
  auto free = std::find(channels.begin(), channels.end(), nullptr);
  if (free == channels.end()) {
    Log::Error("audio: all ", MixerCore::kMaxChannels, " audio channels are in use");
    return nullptr;
  }
  int index = static_cast<int>(free - channels.begin());
  auto channel = std::make_unique<MixerChannel>(*this, index);
  channels[index] = channel.get();
  return channel;
}

void Mixer::ReleaseChannel(int index) { channels[index] = nullptr; }

std::uint64_t Mixer::GetSpectrum(float* out) {
  std::uint64_t next = core.CopyHistory(spectrumInput.data());
  analyzer.Analyze(spectrumInput.data(), out);
  return next;
}

bool Mixer::StartRecording(const std::filesystem::path& path) {
  if (recorder) {
    Log::Error("audio: already recording; '", path.string(), "' not started");
    return false;
  }
  if (core.FramesOutput() > 0) {
    Log::Error("audio: recording must start before any output; '", path.string(), "' not started");
    return false;
  }
  recorder = Recorder::Open(path);
  if (!recorder) return false;
  core.SetRecorder(recorder.get());
  return true;
}

int Mixer::FindFreeSlot() {
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < MixerCore::kMaxVoices; ++i) {
      if (!slots[i].busy) return i;
    }
    Reclaim();
  }
  return -1;
}

VoiceId Mixer::StartVoice(int channel, const std::shared_ptr<const MixerClip>& clip, std::int64_t startPos, bool loop,
                          float scale, bool paused) {
  int index = FindFreeSlot();
  if (index < 0) {
    if (!warnedVoices) Log::Warning("audio: all ", MixerCore::kMaxVoices, " voices busy; sounds are dropped");
    warnedVoices = true;
    return VoiceId{};
  }
  warnedVoices = false;
  std::shared_ptr<ClipStream> stream;
  if (clip->IsStreamed()) {
    // The streamer opens and fills it; a headless pull waits for that, a device plays a few
    // milliseconds of silence at worst.
    stream = ClipStream::Create(clip, startPos, keepBudget);
    {
      std::lock_guard lock(streamLock);
      streams.push_back(stream);
    }
    WakeStreamer();
  }
  Slot& slot = slots[index];
  slot.gen = (slot.gen + 1) & kSlotGenMask;
  if (slot.gen == 0) slot.gen = 1;  // 0 is what an unused slot publishes
  slot.busy = true;
  slot.startPos = startPos;
  slot.clip = clip;
  slot.stream = stream;
  VoiceId id{static_cast<std::uint16_t>(index), slot.gen};
  const ClipFormat& f = clip->Format();
  MixerCommand start = MixerCommand::ForVoice(MixerCommand::Kind::Start, id, paused);
  start.channel = static_cast<std::uint16_t>(channel);
  start.gain = scale;
  start.loop = loop;
  start.position = startPos;
  start.frames = f.outputFrames;
  start.channels = f.channels;
  start.samples = stream ? nullptr : clip->Samples().data();
  start.stream = stream.get();
  if (!Send(start)) {
    ReleaseSlot(slot);
    return VoiceId{};
  }
  return id;
}

bool Mixer::Send(const MixerCommand& command) {
  if (core.Send(command)) return true;
  if (!realtime) {
    // No device thread: this thread is the queue's consumer too, so it may empty it itself.
    core.ApplyCommands();
    return core.Send(command);
  }
  if (!warnedQueue) Log::Error("audio: the audio thread is not taking commands; one was dropped");
  warnedQueue = true;
  return false;
}

bool Mixer::VoiceAlive(VoiceId voice) const {
  if (!voice.Valid() || !slots[voice.slot].busy || slots[voice.slot].gen != voice.gen) return false;
  std::int64_t pos = 0;
  bool ended = false;
  return !core.Started(voice, pos, ended) || !ended;
}

std::int64_t Mixer::VoicePosition(VoiceId voice) const {
  std::int64_t pos = 0;
  bool ended = false;
  if (!core.Started(voice, pos, ended)) return slots[voice.slot].startPos;
  return pos;
}

void Mixer::Reclaim() {
  VoiceId id;
  while (core.PopFinished(id)) {
    Slot& slot = slots[id.slot];
    if (slot.busy && slot.gen == id.gen) ReleaseSlot(slot);
  }
}

void Mixer::ReleaseSlot(Slot& slot) {
  if (slot.stream) {
    std::lock_guard lock(streamLock);
    std::erase(streams, slot.stream);
  }
  slot.busy = false;
  slot.clip.reset();
  slot.stream.reset();
}

void Mixer::Update() { Reclaim(); }

void Mixer::Service() {
  {
    std::lock_guard lock(streamLock);
    serviceList.assign(streams.begin(), streams.end());
  }
  for (auto& stream : serviceList) stream->Fill();
  // Released here, outside the lock; a stream the main thread dropped meanwhile ends here.
  serviceList.clear();
  DrainRecording();
}

bool Mixer::FillSlices() {
  {
    std::lock_guard lock(streamLock);
    serviceList.assign(streams.begin(), streams.end());
  }
  std::size_t decoded = 0;
  for (auto& stream : serviceList) decoded += stream->Fill(kSliceFrames, kSliceFrames);
  serviceList.clear();
  return decoded > 0;
}

void Mixer::DrainRecording() {
  if (Recorder* r = core.CurrentRecorder()) r->Drain();
}

void Mixer::AwaitStreams(std::size_t frames) {
  {
    std::lock_guard lock(streamLock);
    awaitList.assign(streams.begin(), streams.end());
  }
  for (auto& stream : awaitList) {
    if (stream->Holds(frames)) continue;
    if (streamer.joinable()) {
      std::unique_lock lock(streamerLock);
      streamerWork = true;
      streamerWake.notify_one();
      streamFilled.wait_for(lock, kAwaitLimit, [&] { return stream->Holds(frames); });
    }
    // Careful: Fill takes the stream's own lock, so this is safe while the streamer fills too.
    while (!stream->Holds(frames) && stream->Fill() > 0) {
    }
  }
  awaitList.clear();
}

void Mixer::WakeStreamer() {
  if (!streamer.joinable()) return;
  bool low = false;
  {
    std::lock_guard lock(streamLock);
    for (const auto& s : streams) low = low || !s->Holds(kWakeBelowFrames);
  }
  if (!low) return;
  std::lock_guard lock(streamerLock);
  streamerWork = true;
  streamerWake.notify_one();
}

void Mixer::AttachDevice(bool isRealtime) {
  ++attachedDevices;
  if (isRealtime && !realtime) {
    realtime = true;
    StopStreamer();
    StartStreamer(true);
  } else if (!streamer.joinable()) {
    StartStreamer(realtime);
  }
}

void Mixer::DetachDevice(bool isRealtime) {
  attachedDevices = std::max(attachedDevices - 1, 0);
  const bool wasRealtime = realtime;
  if (isRealtime) realtime = false;
  if (attachedDevices == 0 || wasRealtime != realtime) StopStreamer();
  if (attachedDevices > 0 && !streamer.joinable()) StartStreamer(realtime);
}

void Mixer::StartStreamer(bool drainRecording) {
  streamerStop = false;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // A build without threads has no streamer: a headless pull decodes what it takes first
  // (AwaitStreams), and the output is the same as with one.
  (void)drainRecording;
#else
  streamer = std::thread([this, drainRecording] {
    std::unique_lock lock(streamerLock);
    while (!streamerStop) {
      streamerWork = false;
      lock.unlock();
      const bool more = FillSlices();
      // With a real device the audio thread fills the recording's queue; headless, the main
      // thread writes it itself, so the file never depends on this thread's timing.
      if (drainRecording) DrainRecording();
      lock.lock();
      streamFilled.notify_all();
      if (!more) streamerWake.wait_for(lock, kStreamerPeriod, [this] { return streamerStop || streamerWork; });
    }
  });
#endif
}

void Mixer::StopStreamer() {
  if (!streamer.joinable()) return;
  {
    std::lock_guard lock(streamerLock);
    streamerStop = true;
  }
  streamerWake.notify_all();
  streamer.join();
}

void Mixer::Close() {
  if (closed) return;
  closed = true;
  if (attachedDevices > 0) Log::Error("audio: the mixer closed while a device still pulls from it");
  assert(attachedDevices == 0 && "close the audio device before the mixer");
  StopStreamer();
  if (recorder) {
    core.SetRecorder(nullptr);
    recorder->Close();
    recorder.reset();
  }
}

std::size_t Mixer::KeptBytes() const { return keepBudget ? keepBudget->Used() : 0; }

std::size_t Mixer::StreamBufferBytes() {
  std::lock_guard lock(streamLock);
  std::size_t bytes = 0;
  for (const auto& s : streams) bytes += s->BufferBytes();
  return bytes;
}

}  // namespace lb
