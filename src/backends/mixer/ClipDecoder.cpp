// Chunked decoding and resampling of one audio file; see ClipDecoder.h.
#include "backends/mixer/ClipDecoder.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/Audio.h"
#include "platform/Log.h"

namespace lb {

namespace {
// Source frames decoded per step. Fixed, so the output never depends on how callers slice it.
constexpr std::size_t kChunkFrames = 1024;
// Rates libsamplerate converts from comfortably (its ratio limit is 256 either way).
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
// Sinc interpolation keeps pitch and spectrum clean; "fastest" keeps streaming cheap.
constexpr int kConverter = SRC_SINC_FASTEST;
// No clip of the game is near this long. A header that claims more (libsndfile reports an
// unknown length, as of a cut-off Ogg stream, as the largest count) is not believed.
constexpr double kMaxClipSeconds = 24.0 * 3600.0;

/// True the first time a file is asked about: a song is opened anew for every play, and its
/// damage is worth one line, not one a play.
std::atomic<bool> silenced{false};

bool FirstTimeFor(const std::filesystem::path& path) {
  static std::mutex mutex;
  static std::set<std::string> seen;
  std::lock_guard lock(mutex);
  return seen.insert(path.string()).second;
}
}  // namespace

void ClipDecoder::SetDecodingSilenced(bool on) { silenced = on; }
bool ClipDecoder::DecodingSilenced() { return silenced; }

std::unique_ptr<ClipDecoder> ClipDecoder::Open(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    Log::Warning("audio: '", path.string(), "' is not readable audio (", sf_strerror(nullptr), ")");
    return nullptr;
  }
  if (info.samplerate < kMinRate || info.samplerate > kMaxRate || info.channels < 1) {
    Log::Warning("audio: '", path.string(), "' has an unsupported format (", info.samplerate, " Hz, ", info.channels,
                 " channels)");
    sf_close(file);
    return nullptr;
  }
  ClipFormat format;
  const auto maxFrames = static_cast<sf_count_t>(kMaxClipSeconds * info.samplerate);
  format.lengthKnown = info.frames >= 0 && info.frames <= maxFrames;
  if (!format.lengthKnown && FirstTimeFor(path))
    Log::Warning("audio: '", path.string(),
                 "' does not tell its length (damaged or cut off?); it plays until its data ends");
  format.sourceFrames = format.lengthKnown ? info.frames : maxFrames;
  format.sourceRate = info.samplerate;
  format.sourceChannels = info.channels;
  format.channels = std::min(info.channels, 2);
  format.outputFrames = std::llround(static_cast<double>(format.sourceFrames) * kAudioOutputRate / info.samplerate);
  auto decoder = std::unique_ptr<ClipDecoder>(new ClipDecoder(path, file, format));
  if (format.sourceRate != kAudioOutputRate) {
    int error = 0;
    decoder->resampler = src_new(kConverter, format.channels, &error);
    if (!decoder->resampler) {
      Log::Error("audio: cannot resample '", path.string(), "': ", src_strerror(error));
      return nullptr;
    }
  }
  return decoder;
}

std::unique_ptr<ClipDecoder> ClipDecoder::OpenSong(const std::filesystem::path& path, float gain, double seconds) {
  SongDecoder* songs = CurrentSongDecoder();
  if (!songs) {
    Log::Warning("audio: no song decoder in this build; '", path.string(), "' stays silent");
    return nullptr;
  }
  std::string error;
  auto stream = songs->Open(path, SongFormat{kAudioOutputRate, 2}, error);
  if (!stream) return nullptr;
  ClipFormat format;
  // The analysed length is what was decoded; a file's stated one may count its encoder's padding.
  if (!(seconds > 0.0)) seconds = stream->Info().duration;
  format.lengthKnown = seconds > 0.0 && seconds <= kSongMaxSeconds;
  format.sourceRate = kAudioOutputRate;
  format.sourceChannels = format.channels = 2;
  format.sourceFrames = std::llround((format.lengthKnown ? seconds : kSongMaxSeconds) * kAudioOutputRate);
  format.outputFrames = format.sourceFrames;
  auto decoder = std::unique_ptr<ClipDecoder>(new ClipDecoder(path, nullptr, format));
  decoder->song = std::move(stream);
  decoder->songSource = true;
  decoder->gain = gain;
  return decoder;
}

ClipDecoder::ClipDecoder(std::filesystem::path filePath, SNDFILE* openFile, ClipFormat clipFormat)
    : path(std::move(filePath)),
      file(openFile),
      format(clipFormat),
      ratio(static_cast<double>(kAudioOutputRate) / clipFormat.sourceRate),
      fileBuffer(kChunkFrames * clipFormat.sourceChannels),
      sourceBuffer(kChunkFrames * clipFormat.channels),
      pending((static_cast<std::size_t>(std::ceil(kChunkFrames * ratio)) + 64) * clipFormat.channels) {}

ClipDecoder::~ClipDecoder() {
  if (resampler) src_delete(resampler);
  if (file) sf_close(file);
}

std::size_t ClipDecoder::ReadSource(float* dest) {
  if (!dest) dest = sourceBuffer.data();
  const int in = format.sourceChannels, out = format.channels;
  // Files of one or two channels are read straight where they go; wider ones are narrowed.
  float* read = in == out ? dest : fileBuffer.data();
  sf_count_t got = file ? sf_readf_float(file, read, kChunkFrames) : 0;
  if (songSource) {
    got = song ? static_cast<sf_count_t>(song->Read(read, kChunkFrames)) : 0;
    if (gain != 1.0f)
      for (sf_count_t i = 0; i < got * in; ++i) read[i] *= gain;
  }
  if (got < static_cast<sf_count_t>(kChunkFrames)) {
    sourceDone = true;
    if (song && !song->Error().empty()) failedOnce = true;  // the stream has said why
    if (file && sf_error(file) != SF_ERR_NO_ERROR && !failedOnce) {
      failedOnce = true;
      Log::Warning("audio: read error in '", path.string(), "': ", sf_strerror(file), "; rest is silent");
    }
  }
  if (in != out)
    for (sf_count_t f = 0; f < got; ++f)
      for (int c = 0; c < out; ++c) dest[f * out + c] = fileBuffer[f * in + c];
  sourceUsed = 0;
  sourceLength = static_cast<std::size_t>(std::max<sf_count_t>(got, 0));
  return sourceLength;
}

void ClipDecoder::DecodeChunk() {
  pendingUsed = pendingLength = 0;
  if (!resampler) {
    if (sourceDone) return;
    // Without resampling a chunk is read straight into what Read hands out.
    pendingLength = ReadSource(pending.data());
    return;
  }
  if (sourceUsed == sourceLength && !sourceDone) ReadSource();
  SRC_DATA data{};
  data.data_in = sourceBuffer.data() + sourceUsed * format.channels;
  data.input_frames = static_cast<long>(sourceLength - sourceUsed);
  data.data_out = pending.data();
  data.output_frames = static_cast<long>(pending.size() / format.channels);
  data.end_of_input = sourceDone ? 1 : 0;
  data.src_ratio = ratio;
  int error = src_process(resampler, &data);
  if (error != 0) {
    if (!failedOnce) Log::Warning("audio: resampling '", path.string(), "' failed: ", src_strerror(error));
    failedOnce = true;
    sourceDone = true;
    sourceUsed = sourceLength;
    return;
  }
  sourceUsed += static_cast<std::size_t>(data.input_frames_used);
  pendingLength = static_cast<std::size_t>(data.output_frames_gen);
}

std::size_t ClipDecoder::Read(float* out, std::size_t frames, bool wrap) {
  const int ch = format.channels;
  std::size_t done = 0;
  int idleSteps = 0;
  // Careful: every turn of this loop hands out frames, decodes, or ends the pass; EndPass
  // stops a clip whose pass from the start gave nothing, so a damaged file cannot spin here.
  while (done < frames && !finished) {
    if (passFrames >= format.outputFrames) {
      if (!EndPass(wrap)) break;
      continue;
    }
    std::size_t left = static_cast<std::size_t>(format.outputFrames - passFrames);
    if (format.lengthKnown && silenced.load(std::memory_order_relaxed)) {
      const std::size_t n = std::min(frames - done, left);
      std::fill_n(out + done * ch, n * ch, 0.0f);
      done += n;
      passFrames += static_cast<std::int64_t>(n);
      passDecoded += static_cast<std::int64_t>(n);
      continue;
    }
    if (pendingUsed == pendingLength) {
      DecodeChunk();
      // A step that yields nothing after the input ended means the file is used up.
      bool drained = pendingLength == 0 && sourceDone && sourceUsed == sourceLength;
      if (pendingLength == 0 && (drained || ++idleSteps > 8)) {
        idleSteps = 0;
        // Without a believable length the data's end is the clip's end; with one, the rest of
        // the nominal length is silence (a short or damaged file).
        if (!format.lengthKnown) {
          if (!EndPass(wrap)) break;
          continue;
        }
        std::size_t n = std::min(frames - done, left);
        std::fill_n(out + done * ch, n * ch, 0.0f);
        done += n;
        passFrames += static_cast<std::int64_t>(n);
      }
      continue;
    }
    idleSteps = 0;
    std::size_t n = std::min({frames - done, pendingLength - pendingUsed, left});
    std::memcpy(out + done * ch, pending.data() + pendingUsed * ch, n * ch * sizeof(float));
    pendingUsed += n;
    done += n;
    passFrames += static_cast<std::int64_t>(n);
    passDecoded += static_cast<std::int64_t>(n);
  }
  return done;
}

bool ClipDecoder::EndPass(bool wrap) {
  if (!wrap) {
    finished = true;
    return false;
  }
  // Looping a clip that has nothing to play would spin; it ends instead.
  if ((passFromStart || format.outputFrames == 0) && passDecoded == 0) {
    if (!failedOnce) Log::Warning("audio: '", path.string(), "' gave no audio from its start; the clip ends");
    failedOnce = true;
    finished = true;
    return false;
  }
  if (!Rewind(0)) {
    finished = true;
    return false;
  }
  return true;
}

bool ClipDecoder::RewindSong(std::int64_t sourceFrame) {
  std::string error;
  song = CurrentSongDecoder() ? CurrentSongDecoder()->Open(path, SongFormat{kAudioOutputRate, 2}, error) : nullptr;
  if (!song) {
    failedOnce = true;
    return false;
  }
  std::vector<float> skip(kChunkFrames * 2);
  for (std::int64_t left = sourceFrame; left > 0;) {
    const std::size_t got = song->Read(skip.data(), std::size_t(std::min<std::int64_t>(left, kChunkFrames)));
    if (got == 0) break;
    left -= static_cast<std::int64_t>(got);
  }
  return true;
}

bool ClipDecoder::Rewind(std::int64_t sourceFrame) {
  if (songSource && !RewindSong(sourceFrame)) return false;
  if (!songSource && (!file || sf_seek(file, sourceFrame, SEEK_SET) < 0)) {
    // Some files cannot seek; reading them again from the top works for every format.
    if (file) sf_close(file);
    SF_INFO info{};
    file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file || (sourceFrame > 0 && sf_seek(file, sourceFrame, SEEK_SET) < 0)) {
      if (!failedOnce) Log::Warning("audio: cannot reopen '", path.string(), "' to play it again");
      failedOnce = true;
      return false;
    }
  }
  if (resampler) src_reset(resampler);
  sourceUsed = sourceLength = pendingUsed = pendingLength = 0;
  sourceDone = false;
  finished = false;
  passFrames = passDecoded = 0;
  passFromStart = sourceFrame == 0;
  return true;
}

void ClipDecoder::Seek(std::int64_t outputFrame) {
  outputFrame = std::clamp<std::int64_t>(outputFrame, 0, format.outputFrames);
  auto source = static_cast<std::int64_t>(std::llround(static_cast<double>(outputFrame) / ratio));
  if (Rewind(std::min(source, format.sourceFrames))) passFrames = outputFrame;
}

}  // namespace lb
