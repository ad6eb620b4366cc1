// Writing the recording; see Recorder.h.
#include "backends/mixer/Recorder.h"

#include <sndfile.h>

#include "platform/Audio.h"
#include "platform/Log.h"

namespace lb {

std::unique_ptr<Recorder> Recorder::Open(const std::filesystem::path& path) {
  SF_INFO info{};
  info.samplerate = kAudioOutputRate;
  info.channels = kAudioOutputChannels;
  // A WAV's sizes are 32-bit: past 4 GiB (about 3 h 6 min) they wrap and the file reads short.
  // RF64 has 64-bit sizes; with auto-downgrade a recording that stays smaller is closed as a
  // plain WAV, so short recordings read everywhere as before.
  info.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) {
    Log::Error("audio: cannot record to '", path.string(), "': ", sf_strerror(nullptr));
    return nullptr;
  }
  sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  return std::unique_ptr<Recorder>(new Recorder(path, file));
}

Recorder::Recorder(std::filesystem::path filePath, SNDFILE* openFile)
    : path(std::move(filePath)),
      file(openFile),
      ring(kRingFrames * kAudioOutputChannels),
      chunk(8192 * kAudioOutputChannels) {}

Recorder::~Recorder() { Close(); }

void Recorder::Push(const float* samples, std::size_t frames) {
  std::size_t room = ring.WriteAvailable() / kAudioOutputChannels;
  std::size_t n = std::min(room, frames);
  ring.Write(samples, n * kAudioOutputChannels);
  if (n < frames) lostFrames.fetch_add(frames - n, std::memory_order_relaxed);
}

void Recorder::Drain() {
  if (!file) return;
  for (;;) {
    std::size_t got = ring.Read(chunk.data(), chunk.size()) / kAudioOutputChannels;
    if (got == 0) break;
    sf_count_t wrote = sf_writef_float(file, chunk.data(), static_cast<sf_count_t>(got));
    if (wrote != static_cast<sf_count_t>(got) && !writeFailed) {
      writeFailed = true;
      Log::Error("audio: writing the recording '", path.string(), "' failed: ", sf_strerror(file));
    }
  }
  std::uint64_t lost = lostFrames.load(std::memory_order_relaxed);
  if (lost != reportedLost) {
    Log::Warning("audio: the recording '", path.string(), "' lost ", lost - reportedLost,
                 " frames (the writer fell behind)");
    reportedLost = lost;
  }
}

void Recorder::Close() {
  if (!file) return;
  Drain();
  if (sf_close(file) != 0) Log::Error("audio: finishing the recording '", path.string(), "' failed");
  file = nullptr;
}

}  // namespace lb
