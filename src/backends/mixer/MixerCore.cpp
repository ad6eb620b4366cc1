// Mixing on the audio thread; see MixerCore.h.
#include "backends/mixer/MixerCore.h"

#include <algorithm>

#include "backends/mixer/ClipStream.h"
#include "backends/mixer/Recorder.h"

namespace lb {

namespace {
// Published voice state in one atomic word: generation (23 bits), ended (1), position (40).
constexpr int kEndedBit = 40;
constexpr std::uint64_t kPositionMask = (std::uint64_t{1} << kEndedBit) - 1;
constexpr std::uint64_t kGenMask = 0x7FFFFF;

std::uint64_t Pack(std::uint32_t gen, bool ended, std::int64_t pos) {
  return (std::uint64_t{gen & kGenMask} << (kEndedBit + 1)) | (std::uint64_t{ended} << kEndedBit) |
         (static_cast<std::uint64_t>(pos) & kPositionMask);
}
}  // namespace

MixerCore::MixerCore() : commands(4096), finished(2 * kMaxVoices) {}

bool MixerCore::Started(VoiceId voice, std::int64_t& position, bool& ended) const {
  std::uint64_t word = published[voice.slot].load(std::memory_order_acquire);
  if ((word >> (kEndedBit + 1)) != (voice.gen & kGenMask)) return false;
  position = static_cast<std::int64_t>(word & kPositionMask);
  ended = (word >> kEndedBit) & 1;
  return true;
}

std::uint64_t MixerCore::CopyHistory(float* out) {
  std::lock_guard lock(historyLock);
  std::size_t first = history.size() - historyPos;
  std::copy_n(history.data() + historyPos, first, out);
  std::copy_n(history.data(), historyPos, out + first);
  return framesOut.load(std::memory_order_relaxed);
}

void MixerCore::ApplyCommands() {
  MixerCommand c;
  while (commands.Pop(c)) Apply(c);
}

void MixerCore::Apply(const MixerCommand& c) {
  using Kind = MixerCommand::Kind;
  if (c.kind == Kind::ChannelGain) {
    gains[c.channel] = {c.gain, c.flag};
    return;
  }
  if (c.kind == Kind::StopChannel) {
    for (int i = 0; i < kMaxVoices; ++i) {
      if (voices[i].active && voices[i].channel == c.channel) End(i);
    }
    return;
  }
  Voice& v = voices[c.voice.slot];
  if (c.kind == Kind::Start) {
    v = Voice{true,       c.flag,   c.loop,     c.channel, c.voice.gen, c.gain,
              c.position, c.frames, c.channels, c.samples, c.stream,    false};
    Publish(c.voice.slot, false);
    return;
  }
  if (!v.active || v.gen != c.voice.gen) return;  // the voice ended before the command came
  switch (c.kind) {
    case Kind::Stop: End(c.voice.slot); break;
    case Kind::Pause: v.paused = true; break;
    case Kind::Resume: v.paused = false; break;
    case Kind::SetLoop: v.loop = c.flag; break;
    default: break;
  }
}

void MixerCore::End(int slot) {
  voices[slot].active = false;
  Publish(slot, true);
  // Cannot overflow: a slot ends once per use and is reused only after the main thread read this.
  finished.Push(VoiceId{static_cast<std::uint16_t>(slot), voices[slot].gen});
}

void MixerCore::Publish(int slot, bool ended) {
  published[slot].store(Pack(voices[slot].gen, ended, voices[slot].pos), std::memory_order_release);
}

void MixerCore::Render(float* out, std::size_t frames, std::size_t unheard) {
  while (frames > 0) {
    std::size_t n = std::min(frames, kBlockFrames);
    ApplyCommands();
    Recorder* recorder = recording.load(std::memory_order_acquire);
    // A block nobody can hear (the caller drops it, later blocks of this call fill the whole
    // spectrum window, nothing records) only moves the voices on, exactly as mixing would.
    const bool heard = recorder || unheard < n;
    RenderBlock(out, n, heard);
    if (heard) {
      WriteHistory(out, n);
    } else {
      std::lock_guard lock(historyLock);
      framesOut.fetch_add(n, std::memory_order_release);
    }
    if (recorder) recorder->Push(out, n);
    unheard = unheard > n ? unheard - n : 0;
    out += n * kAudioOutputChannels;
    frames -= n;
  }
}

void MixerCore::RenderBlock(float* out, std::size_t frames, bool heard) {
  if (heard) std::fill_n(out, frames * kAudioOutputChannels, 0.0f);
  for (int i = 0; i < kMaxVoices; ++i) {
    Voice& v = voices[i];
    if (!v.active || v.paused) continue;
    const ChannelGain& g = gains[v.channel];
    // A muted voice still advances, so unmuting picks it up where it would be.
    float gain = g.mute || !heard ? 0.0f : g.volume * v.scale;
    if (v.stream) {
      MixStreamed(v, gain, out, frames);
    } else {
      MixDecoded(v, gain, out, frames);
    }
    if (v.frames == 0 || v.drained || (!v.loop && v.pos >= v.frames)) {
      End(i);
    } else {
      Publish(i, false);
    }
  }
}

namespace {
/// Adds `frames` of `src` (`channels` wide; a mono clip goes to both sides, a stereo one's
/// channels to their sides) into the stereo `dst`, scaled by `gain`.
void AddScaled(const float* __restrict src, int channels, float gain, float* __restrict dst, std::size_t frames) {
  if (gain == 0.0f) return;
  if (channels == 1) {
    for (std::size_t f = 0; f < frames; ++f) {
      dst[2 * f] += gain * src[f];
      dst[2 * f + 1] += gain * src[f];
    }
  } else {
    for (std::size_t s = 0; s < frames * 2; ++s) dst[s] += gain * src[s];
  }
}
}  // namespace

void MixerCore::MixDecoded(Voice& v, float gain, float* out, std::size_t frames) {
  std::size_t done = 0;
  while (done < frames && v.frames > 0) {
    if (v.pos >= v.frames) return;
    std::size_t run = std::min(frames - done, static_cast<std::size_t>(v.frames - v.pos));
    const float* src = v.samples + v.pos * v.channels;
    float* dst = out + done * kAudioOutputChannels;
    AddScaled(src, v.channels, gain, dst, run);
    v.pos += static_cast<std::int64_t>(run);
    if (v.loop && v.pos == v.frames) v.pos = 0;
    done += run;
  }
}

void MixerCore::MixStreamed(Voice& v, float gain, float* out, std::size_t frames) {
  std::size_t done = 0;
  while (done < frames && v.frames > 0) {
    if (!v.loop && v.pos >= v.frames) return;
    std::size_t want = frames - done;
    if (!v.loop) want = std::min(want, static_cast<std::size_t>(v.frames - v.pos));
    // Both before the ring: a stream seen ended whose ring then runs short has played out, and
    // one seen reading its kept pass has put its last frames into the ring already.
    const float* kept = v.stream->KeptSamples();
    const bool ended = v.stream->Ended();
    std::size_t got = v.stream->Ring().Read(streamScratch.data(), want * v.channels) / v.channels;
    AddScaled(streamScratch.data(), v.channels, gain, out + done * kAudioOutputChannels, got);
    v.pos += static_cast<std::int64_t>(got);
    if (v.loop) v.pos %= v.frames;
    done += got;
    if (got == want) continue;
    if (kept) {
      // The ring is drained: the rest comes straight from the kept pass, from where the ring
      // left off, up to the pass's end at most (the loop goes round for the wrap).
      std::size_t run = std::min(want - got, static_cast<std::size_t>(v.frames - v.pos));
      AddScaled(kept + v.pos * v.channels, v.channels, gain, out + done * kAudioOutputChannels, run);
      v.pos += static_cast<std::int64_t>(run);
      if (v.loop) v.pos %= v.frames;
      done += run;
      continue;
    }
    // The streamer is behind (only with a real device): the rest of this block is silent and
    // the clip goes on from where it stopped, rather than skipping what was never decoded.
    v.drained = ended;
    return;
  }
}

void MixerCore::WriteHistory(const float* out, std::size_t frames) {
  std::lock_guard lock(historyLock);
  // Straight runs up to the end of the history, so the copy needs no index wrap per frame.
  for (std::size_t f = 0; f < frames;) {
    const std::size_t run = std::min(frames - f, history.size() - historyPos);
    float* __restrict dst = history.data() + historyPos;
    const float* __restrict src = out + f * kAudioOutputChannels;
    for (std::size_t i = 0; i < run; ++i) dst[i] = src[i * kAudioOutputChannels];
    historyPos = (historyPos + run) % history.size();
    f += run;
  }
  framesOut.fetch_add(frames, std::memory_order_release);
}

}  // namespace lb
