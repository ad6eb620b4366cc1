// Fuzzes the imported-song path: the input is a song file as FFmpeg's demuxers and decoders get
// it, then the analysis of what decodes and its cache file. Whatever the bytes, nothing crashes or
// hangs; a stream hands out finite samples and nothing after its error; the analysis keeps its rules (beats rising
// and inside the song, downbeats among them, a meter of 2, 3 or 4) and its JSON reads back.
#include "FuzzSupport.h"

#include "backends/ffmpeg/FfmpegSongDecoder.h"
#include "backends/mixer/BeatAnalyzer.h"
#include "platform/SongAnalysis.h"

#include <algorithm>
#include <cmath>

namespace {

// The analysis of the first minute is the whole path; more only slows the fuzzer down.
constexpr std::size_t kMaxFrames = 60 * lb::BeatAnalyzer::kRate;

void Analyse(const uint8_t* data, std::size_t size) {
  std::string error;
  auto song = lb::FfmpegSongDecoder::OpenMemory({data, data + size}, "fuzz.bin", {lb::BeatAnalyzer::kRate, 1}, error);
  LB_FUZZ_CHECK(song || !error.empty());
  if (!song) return;
  lb::BeatAnalyzer analyzer;
  std::vector<float> chunk(4096);
  while (song->FramesRead() < kMaxFrames) {
    const std::size_t got = song->Read(chunk.data(), chunk.size());
    LB_FUZZ_CHECK(got <= chunk.size());
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) LB_FUZZ_CHECK(std::isfinite(chunk[i]));
    analyzer.Feed(chunk.data(), got);
  }
  if (!song->Error().empty()) LB_FUZZ_CHECK(song->Read(chunk.data(), chunk.size()) == 0);
  const lb::SongAnalysis a = analyzer.Finish();
  LB_FUZZ_CHECK(a.meter == 2 || a.meter == 3 || a.meter == 4);
  LB_FUZZ_CHECK(std::is_sorted(a.beats.begin(), a.beats.end()));
  LB_FUZZ_CHECK(a.beats.empty() || (a.beats.front() >= 0.0 && a.beats.back() <= a.analysed + 0.1));
  for (double d : a.downbeats) LB_FUZZ_CHECK(std::binary_search(a.beats.begin(), a.beats.end(), d));
  LB_FUZZ_CHECK(a.barLoudness.size() == a.downbeats.size());
  lb::SongAnalysis back;
  LB_FUZZ_CHECK(lb::SongAnalysisFromJson(lb::SongAnalysisToJson(a), back, error));
  LB_FUZZ_CHECK(back.beats == a.beats && back.sections.size() == a.sections.size());
}

void Identity(const uint8_t* data, std::size_t size) {
  std::string error;
  auto song = lb::FfmpegSongDecoder::OpenMemory({data, data + size}, "fuzz.bin", {0, 0}, error);
  if (!song) return;
  const std::string id = lb::SongIdentity(*song, error);
  LB_FUZZ_CHECK(id.size() == 64 || (id.empty() && !error.empty()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static lbfuzz::QuietLog quiet;
  static lb::FfmpegSongDecoder quietFfmpeg;
  Analyse(data, size);
  Identity(data, size);
  return 0;
}
