// Audio benchmarks: one spectrum pass (window, FFT, magnitudes); the mixer's cost per second
// of output with a streamed song and seven overlapping effects, decoding included, with the
// song decoded on every loop or its decoded pass kept (as headless runs do); and the
// memory four streamed two-minute songs cost while they play. Fixtures are written to a
// temporary folder at start.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <vector>

#include "backends/mixer/Mixer.h"
#include "backends/headless/NullAudioDevice.h"
#include "backends/mixer/SpectrumAnalyzer.h"

namespace {

namespace fs = std::filesystem;

// Fixture files, written once per run and removed at exit.
struct Fixtures {
  fs::path dir = fs::temp_directory_path() / ("lb-bench-audio-" + std::to_string(::getpid()));
  fs::path song = dir / "song.ogg";
  fs::path effect = dir / "effect.wav";
  std::vector<fs::path> longSongs;

  Fixtures() {
    fs::create_directories(dir);
    Write(song, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 30.0);
    Write(effect, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0.5);
  }
  ~Fixtures() {
    std::error_code error;
    fs::remove_all(dir, error);
  }
  // Four two-minute songs: one encoded, then copied (each copy is its own file to stream).
  const std::vector<fs::path>& LongSongs() {
    if (longSongs.empty()) {
      fs::path first = dir / "long0.ogg";
      Write(first, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 120.0);
      longSongs.push_back(first);
      for (int i = 1; i < 4; ++i) {
        fs::path copy = dir / ("long" + std::to_string(i) + ".ogg");
        fs::copy_file(first, copy, fs::copy_options::overwrite_existing);
        longSongs.push_back(copy);
      }
    }
    return longSongs;
  }
  static void Write(const fs::path& path, int format, int rate, int channels, double seconds) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<float> block(4096 * channels);
    auto total = static_cast<std::int64_t>(seconds * rate);
    for (std::int64_t done = 0; done < total; done += 4096) {
      for (int f = 0; f < 4096; ++f) {
        double t = static_cast<double>(done + f) / rate;
        for (int c = 0; c < channels; ++c) {
          block[f * channels + c] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * (220.0 + 110 * c) * t)) +
                                    noise(random);
        }
      }
      sf_writef_float(file, block.data(), std::min<std::int64_t>(4096, total - done));
    }
    sf_close(file);
  }
};

Fixtures& Files() {
  static Fixtures fixtures;
  return fixtures;
}

void BM_SpectrumPass(benchmark::State& state) {
  lb::SpectrumAnalyzer analyzer;
  std::vector<float> input(lb::kSpectrumWindowSize), out(lb::kSpectrumBins);
  std::mt19937 random(1);
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  for (float& s : input) s = sample(random);
  for (auto _ : state) {
    analyzer.Analyze(input.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SpectrumPass);

// One second of output in thirty 1/30 s frames, as the headless game pulls it. The song is
// streamed (Vorbis decoding and 44.1 -> 48 kHz resampling happen inside the timed loop); seven
// 0.5 s effect one-shots start together every 0.5 s, so seven always overlap; one spectrum
// pass per frame as the game reads it. Argument 1 keeps the song's decoded pass (the 30 s song
// is decoded once, in the first 30 iterations). The benchmark's own time is this thread's;
// process_cpu_ms_per_s counts every thread, the streamer's decoding included.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_MixerSecondOfOutput(benchmark::State& state) {
  lb::MixerConfig config;
  if (state.range(0) != 0) config.keepDecodedBytes = std::size_t{256} << 20;
  lb::Mixer mixer(config);
  auto song = mixer.LoadFile(Files().song, lb::ClipLoadMode::Stream);
  auto effect = mixer.LoadFile(Files().effect, lb::ClipLoadMode::Decode);
  if (!song || !effect) {
    state.SkipWithError("fixtures missing");
    return;
  }
  auto music = mixer.CreateChannel();
  auto sfx = mixer.CreateChannel();
  music->SetClip(song);
  music->SetLoop(true);
  music->Play();
  float spectrum[lb::kSpectrumBins];
  const double cpuBefore = ProcessCpuSeconds();
  {
    lb::NullAudioDevice device(mixer);
    int frame = 0;
    for (auto _ : state) {
      for (int i = 0; i < 30; ++i, ++frame) {
        if (frame % 15 == 0) {
          for (int k = 1; k <= 7; ++k) sfx->PlayOneShot(effect, 1.0f / k);
        }
        device.EndFrame(1.0 / 30);
        mixer.GetSpectrum(spectrum);
      }
      benchmark::DoNotOptimize(spectrum);
    }
  }
  state.counters["process_cpu_ms_per_s"] = (ProcessCpuSeconds() - cpuBefore) * 1e3 /
                                           static_cast<double>(
                                               std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["kept_MB"] = static_cast<double>(mixer.KeptBytes()) / 1e6;
  state.counters["ms_per_s_of_output"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixerSecondOfOutput)->ArgName("kept")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Four two-minute songs loaded and playing together (streamed): heap bytes and resident
// memory they add, measured after a second of output. Timing here is incidental.
void BM_FourStreamedSongsMemory(benchmark::State& state) {
  const auto& songs = Files().LongSongs();
  for (auto _ : state) {
    std::size_t heapBefore = mallinfo2().uordblks, rssBefore = ResidentBytes();
    lb::Mixer mixer(lb::MixerConfig{});
    std::vector<std::unique_ptr<lb::AudioChannel>> channels;
    std::vector<lb::AudioClipPtr> clips;
    for (const auto& path : songs) {
      clips.push_back(mixer.LoadFile(path));
      channels.push_back(mixer.CreateChannel());
      channels.back()->SetClip(clips.back());
      channels.back()->Play();
    }
    {
      lb::NullAudioDevice device(mixer);
      for (int i = 0; i < 30; ++i) device.EndFrame(1.0 / 30);
    }
    state.counters["heap_MB"] = static_cast<double>(mallinfo2().uordblks - heapBefore) / 1e6;
    state.counters["rss_MB"] = static_cast<double>(ResidentBytes() - rssBefore) / 1e6;
    state.counters["stream_buffers_MB"] = static_cast<double>(mixer.StreamBufferBytes()) / 1e6;
    state.counters["all_streamed"] = clips[0]->IsStreamed() && clips[3]->IsStreamed();
    channels.clear();
  }
}
BENCHMARK(BM_FourStreamedSongsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
