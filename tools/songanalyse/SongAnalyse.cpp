// Analyses one song as the game does and prints the cache file's JSON on stdout; on stderr the
// title, artist, identity and how long the head, the whole and the identity took (one core).
// usage: lanebeat-songanalyse FILE [--head]   (--head: print the first 30 s' result instead)
#include "backends/ffmpeg/FfmpegSongDecoder.h"
#include "backends/mixer/BeatAnalyzer.h"
#include "platform/SongAnalysis.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--head") != 0)) {
    std::fprintf(stderr, "usage: lanebeat-songanalyse FILE [--head]\n");
    return 2;
  }
  lb::FfmpegSongDecoder decoder;
  lb::BeatAnalyzer analyzer;
  lb::SongAnalysis head, whole;
  double headSeconds = 0.0;
  const auto start = std::chrono::steady_clock::now();
  lb::SongAnalysisCallbacks callbacks;
  callbacks.head = [&](const lb::SongAnalysis& a) {
    head = a;
    headSeconds = Since(start);
  };
  std::string error;
  if (!lb::AnalyseSong(decoder, argv[1], analyzer, callbacks, whole, error)) {
    std::fprintf(stderr, "lanebeat-songanalyse: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const double wholeSeconds = Since(start);
  const auto idStart = std::chrono::steady_clock::now();
  const std::string identity = lb::SongIdentity(decoder, argv[1], error);
  const double idSeconds = Since(idStart);
  auto stream = decoder.Open(argv[1], lb::SongFormat{}, error);
  std::fprintf(stderr, "title \"%s\" artist \"%s\" identity %s\n", stream ? stream->Info().title.c_str() : "",
               stream ? stream->Info().artist.c_str() : "", identity.c_str());
  std::fprintf(stderr, "%.1f s of audio: head in %.4f s, whole in %.4f s (%.0fx real time), identity in %.4f s\n",
               whole.duration, headSeconds, wholeSeconds, whole.duration / wholeSeconds, idSeconds);
  const bool wantHead = argc == 3;
  std::printf("%s\n", lb::SongAnalysisToJson(wantHead && head.analysed > 0 ? head : whole).c_str());
  return 0;
}
