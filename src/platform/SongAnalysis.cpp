// The analysis job of one song on a worker thread: decode at the analyser's rate, feed it in
// pieces, hand out the head's result as soon as the first 30 s are in, then the whole.
#include "platform/SongAnalysis.h"

#include "platform/Log.h"

#include <algorithm>
#include <vector>

namespace lb {

namespace {

constexpr std::size_t kChunkFrames = 8192;
constexpr int kProgressSteps = 50;

bool Cancelled(const SongAnalysisCallbacks& callbacks) {
  return callbacks.cancel && callbacks.cancel->load(std::memory_order_relaxed);
}

}  // namespace

bool AnalyseSong(SongDecoder& decoder, const std::filesystem::path& path, SongAnalyzer& analyzer,
                 const SongAnalysisCallbacks& callbacks, SongAnalysis& out, std::string& error) {
  auto stream = decoder.Open(path, SongFormat{analyzer.SampleRate(), 1}, error);
  if (!stream) return false;
  const double rate = stream->SampleRate();
  const double expected = std::max(1.0, stream->Info().duration * rate);
  const auto headFrames = std::uint64_t(kSongAnalysisHeadSeconds * rate);
  std::vector<float> chunk(kChunkFrames);
  bool headSent = false;
  int lastStep = -1;
  for (;;) {
    if (Cancelled(callbacks)) {
      error = "cancelled";
      return false;
    }
    const std::size_t got = stream->Read(chunk.data(), chunk.size());
    if (got == 0) break;
    analyzer.Feed(chunk.data(), got);
    const std::uint64_t done = stream->FramesRead();
    if (!headSent && done >= headFrames) {
      headSent = true;
      if (callbacks.head) callbacks.head(analyzer.Partial());
    }
    const int step = int(std::min(1.0, double(done) / expected) * kProgressSteps);
    if (step != lastStep && callbacks.progress) callbacks.progress(float(step) / kProgressSteps);
    lastStep = step;
  }
  if (!stream->Error().empty()) {
    error = stream->Error();
    return false;
  }
  if (stream->FramesRead() == 0) {
    error = "no audio could be decoded";
    Log::Warning("song \"", path.string(), "\": cannot play this file: ", error);
    return false;
  }
  out = analyzer.Finish();
  if (callbacks.progress) callbacks.progress(1.0f);
  return true;
}

}  // namespace lb
