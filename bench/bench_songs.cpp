// Song benchmarks, on one core: the whole analysis of a 4-minute song with its decoding (FLAC
// and Ogg Vorbis written at start with a drum pattern, chords and bass; or the file named by
// LB_BENCH_SONG, e.g. an MP3 of the test set), the first 30 s until their result is ready, the
// identity, and `aubio beat` on the same file as the peer. Counter "realtime": seconds of song
// per second of work.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "backends/ffmpeg/FfmpegSongDecoder.h"
#include "backends/mixer/BeatAnalyzer.h"
#include "platform/SongAnalysis.h"

namespace {

namespace fs = std::filesystem;

constexpr double kSongSeconds = 240.0;

// A 4-minute song at 122 bpm: kick on 1 and 3, snare on 2 and 4, eighth hats, a chord a bar.
std::vector<float> MakeSong(int rate) {
  std::vector<float> out(std::size_t(kSongSeconds * rate) * 2, 0.0f);
  std::mt19937 random(22);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  const double beat = 60.0 / 122.0;
  const double chords[4] = {220.0, 196.0, 174.6, 196.0};
  for (std::size_t i = 0; i < out.size() / 2; ++i) {
    const double t = double(i) / rate;
    const double inBeat = std::fmod(t, beat), inEighth = std::fmod(t, beat / 2);
    const int beatIndex = int(t / beat) % 4;
    double v = 0.0;
    if (beatIndex % 2 == 0) v += 0.6 * std::exp(-inBeat * 25) * std::sin(2 * std::numbers::pi * 55.0 * inBeat);
    else v += 0.35 * std::exp(-inBeat * 30) * noise(random);
    v += 0.08 * std::exp(-inEighth * 120) * noise(random);
    const double root = chords[int(t / (4 * beat)) % 4];
    for (double f : {root, root * 1.26, root * 1.5}) v += 0.05 * std::sin(2 * std::numbers::pi * f * t);
    out[2 * i] = out[2 * i + 1] = float(v);
  }
  return out;
}

struct Fixtures {
  fs::path dir = fs::temp_directory_path() / ("lb-bench-songs-" + std::to_string(::getpid()));
  std::vector<fs::path> songs;
  Fixtures() {
    fs::create_directories(dir);
    const std::vector<float> song = MakeSong(44100);
    for (auto [name, format] : {std::pair{"song.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                std::pair{"song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}}) {
      SF_INFO info{};
      info.samplerate = 44100;
      info.channels = 2;
      info.format = format;
      SNDFILE* file = sf_open((dir / name).c_str(), SFM_WRITE, &info);
      if (!file) continue;
      // In blocks: libsndfile's Vorbis encoder does not take minutes in one write.
      for (std::size_t at = 0; at < song.size() / 2; at += 4096)
        sf_writef_float(file, song.data() + 2 * at, sf_count_t(std::min<std::size_t>(4096, song.size() / 2 - at)));
      sf_close(file);
      songs.push_back(dir / name);
    }
    if (const char* own = std::getenv("LB_BENCH_SONG")) songs.emplace_back(own);
  }
  ~Fixtures() {
    std::error_code error;
    fs::remove_all(dir, error);
  }
};

Fixtures& Files() {
  static Fixtures fixtures;
  return fixtures;
}

const fs::path& Song(const benchmark::State& state) { return Files().songs[std::size_t(state.range(0))]; }

void BM_SongAnalysisWhole(benchmark::State& state) {
  lb::FfmpegSongDecoder decoder;
  double seconds = 0.0;
  for (auto _ : state) {
    lb::BeatAnalyzer analyzer;
    lb::SongAnalysis out;
    std::string error;
    if (!lb::AnalyseSong(decoder, Song(state), analyzer, {}, out, error)) state.SkipWithError(error.c_str());
    seconds += out.duration;
  }
  state.SetLabel(Song(state).filename().string());
  state.counters["realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_SongAnalysisHead(benchmark::State& state) {
  lb::FfmpegSongDecoder decoder;
  for (auto _ : state) {
    std::string error;
    auto song = decoder.Open(Song(state), {lb::BeatAnalyzer::kRate, 1}, error);
    lb::BeatAnalyzer analyzer;
    std::vector<float> chunk(8192);
    while (song && song->FramesRead() < std::uint64_t(lb::kSongAnalysisHeadSeconds * lb::BeatAnalyzer::kRate)) {
      const std::size_t got = song->Read(chunk.data(), chunk.size());
      if (got == 0) break;
      analyzer.Feed(chunk.data(), got);
    }
    benchmark::DoNotOptimize(analyzer.Partial());
  }
  state.SetLabel(Song(state).filename().string());
}

void BM_SongIdentity(benchmark::State& state) {
  lb::FfmpegSongDecoder decoder;
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(lb::SongIdentity(decoder, Song(state), error));
  }
  state.SetLabel(Song(state).filename().string());
}

// The peer: Debian's aubio finding the beats of the same file (its own process, as one runs it).
void BM_AubioBeat(benchmark::State& state) {
  if (std::system("command -v aubio >/dev/null 2>&1") != 0) {
    state.SkipWithError("aubio is not installed (aubio-tools)");
    return;
  }
  const std::string command = "aubio beat '" + Song(state).string() + "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("aubio beat failed");
  }
  state.SetLabel(Song(state).filename().string());
}

void EachSong(benchmark::internal::Benchmark* b) {
  for (std::size_t i = 0; i < Files().songs.size(); ++i) b->Arg(int(i));
}

BENCHMARK(BM_SongAnalysisWhole)->Apply(EachSong)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SongAnalysisHead)->Apply(EachSong)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SongIdentity)->Apply(EachSong)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AubioBeat)->Apply(EachSong)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
