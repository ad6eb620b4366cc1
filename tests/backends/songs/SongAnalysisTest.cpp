// The analyser on synthetic music with a known answer: click tracks of a given tempo, meter and
// drift; the head alone; loudness against EBU R128's reference level; sections of a quiet start;
// a fast waltz and a slow song with eighth notes, not taken at half or double time;
// and the whole job from a file with its progress, head, cancel and bad-file results.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <random>

#include "support/SongFixtures.h"
#include "backends/ffmpeg/FfmpegSongDecoder.h"
#include "backends/mixer/BeatAnalyzer.h"
#include "platform/SongAnalysis.h"
#include "support/TempDir.h"

namespace lb::test {
namespace {

constexpr int kRate = BeatAnalyzer::kRate;

SongAnalysis Analyse(const std::vector<float>& mono) {
  BeatAnalyzer analyzer;
  // Odd pieces: the result may not depend on how the song was cut.
  for (std::size_t at = 0; at < mono.size(); at += 3001)
    analyzer.Feed(mono.data() + at, std::min<std::size_t>(3001, mono.size() - at));
  return analyzer.Finish();
}

struct GridCase {
  const char* name;
  double startBpm, endBpm;
  int meter;
};

class ClickTracks : public ::testing::TestWithParam<GridCase> {};

TEST_P(ClickTracks, FindTempoBeatsAndBars) {
  const GridCase c = GetParam();
  const double seconds = 40.0;
  const std::vector<double> truth = BeatGrid(c.startBpm, c.endBpm, seconds, 0.37);
  const SongAnalysis a = Analyse(ClickTrack(truth, c.meter, kRate, seconds));
  EXPECT_TRUE(a.complete);
  EXPECT_NEAR(a.duration, seconds, 0.01);
  EXPECT_NEAR(a.tempo, (c.startBpm + c.endBpm) / 2, 0.04 * c.startBpm);
  EXPECT_GE(BeatF(a.beats, truth), 0.97);
  EXPECT_EQ(a.meter, c.meter);
  std::vector<double> bars;
  for (std::size_t k = 0; k < truth.size(); k += std::size_t(c.meter)) bars.push_back(truth[k]);
  EXPECT_GE(BeatF(a.downbeats, bars), 0.95);
  EXPECT_EQ(a.barLoudness.size(), a.downbeats.size());
}

INSTANTIATE_TEST_SUITE_P(Grids, ClickTracks,
                         ::testing::Values(GridCase{"rock_120_in_4", 120, 120, 4}, GridCase{"waltz_96_in_3", 96, 96, 3},
                                           GridCase{"march_140_in_2", 140, 140, 2},
                                           GridCase{"live_100_to_106_in_4", 100, 106, 4},
                                           GridCase{"slowing_150_to_144_in_3", 150, 144, 3},
                                           // Two beats of a fast 3/4 look as periodic as one: the
                                           // bar, three beats, must hold the beat a whole number of times.
                                           GridCase{"fast_waltz_170_in_3", 170, 170, 3}),
                         [](const auto& test) { return std::string(test.param.name); });

/// A slow song: on each beat a kick (60 Hz) and a hi-hat, a snare's noise on 2 and 4, and a
/// quieter hi-hat on each off-beat eighth; nothing else between the beats.
std::vector<float> SlowSongWithEighths(const std::vector<double>& beats, double seconds) {
  std::vector<float> out(std::size_t(seconds * kRate), 0.0f);
  std::mt19937 random(64);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  const auto add = [&](double at, double level, double hz, double decay, bool noisy) {
    for (auto i = std::size_t(at * kRate); i < out.size() && i < std::size_t((at + 0.3) * kRate); ++i) {
      const double t = double(i) / kRate - at;
      const double tone = noisy ? noise(random) : std::sin(2 * std::numbers::pi * hz * t);
      out[i] += float(level * std::exp(-t * decay) * tone);
    }
  };
  for (std::size_t k = 0; k < beats.size(); ++k) {
    add(beats[k], 0.7, 60.0, 14.0, false);
    add(beats[k], 0.25, 7000.0, 60.0, false);
    if (k % 2 == 1) add(beats[k], 0.3, 0.0, 25.0, true);
    if (k + 1 < beats.size()) add((beats[k] + beats[k + 1]) / 2, 0.2, 7000.0, 60.0, false);
  }
  return out;
}

TEST(SongAnalysisTempo, ASlowSongIsNotTakenAtItsEighthNotes) {
  const double seconds = 40.0;
  const std::vector<double> truth = BeatGrid(64, 64, seconds, 0.37);
  const SongAnalysis a = Analyse(SlowSongWithEighths(truth, seconds));
  EXPECT_NEAR(a.tempo, 64.0, 0.04 * 64.0);
  EXPECT_GE(BeatF(a.beats, truth), 0.95);
}

TEST(SongAnalysisEdges, SilenceAndScrapsGiveAnEmptyButValidResult) {
  for (std::size_t frames : {std::size_t(0), std::size_t(100), std::size_t(kRate / 2), std::size_t(20 * kRate)}) {
    const SongAnalysis a = Analyse(std::vector<float>(frames, 0.0f));
    EXPECT_TRUE(a.beats.empty()) << frames;
    EXPECT_EQ(a.tempo, 0.0);
    EXPECT_EQ(a.loudness, -70.0);
    SongAnalysis back;
    std::string error;
    EXPECT_TRUE(SongAnalysisFromJson(SongAnalysisToJson(a), back, error)) << error;
  }
}

TEST(SongAnalysisHead, TheFirst30SecondsStandAlone) {
  const std::vector<double> truth = BeatGrid(128, 128, 60.0);
  const std::vector<float> song = ClickTrack(truth, 4, kRate, 60.0);
  BeatAnalyzer analyzer;
  analyzer.Feed(song.data(), 30 * kRate);
  const SongAnalysis head = analyzer.Partial();
  EXPECT_FALSE(head.complete);
  EXPECT_NEAR(head.analysed, 30.0, 0.01);
  EXPECT_NEAR(head.tempo, 128.0, 2.0);
  EXPECT_LT(head.beats.back(), 30.0);
  analyzer.Feed(song.data() + 30 * kRate, song.size() - 30 * kRate);
  const SongAnalysis whole = analyzer.Finish();
  EXPECT_TRUE(whole.complete);
  EXPECT_GT(whole.beats.back(), 59.0);
  // What was laid from the head stays where it was.
  std::vector<double> wholeHead;
  for (double t : whole.beats)
    if (t < head.beats.back() + 0.1) wholeHead.push_back(t);
  EXPECT_GE(BeatF(head.beats, wholeHead), 0.97);
}

TEST(SongLoudness, ReadsTheReferenceSineAndEachBar) {
  // A 1 kHz sine at -23 dBFS peak on both channels reads -23 LUFS (EBU Tech 3341); a mono one
  // counts as both.
  const double seconds = 20.0;
  std::vector<float> tone(std::size_t(seconds * kRate));
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.0708f * float(std::sin(2 * std::numbers::pi * 1000.0 * double(i) / kRate));
  const std::vector<double> truth = BeatGrid(120, 120, seconds);
  std::vector<float> clicks = ClickTrack(truth, 4, kRate, seconds, 0.02f);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] += clicks[i];
  const SongAnalysis a = Analyse(tone);
  EXPECT_NEAR(a.loudness, -23.0, 0.5);
  for (float bar : a.barLoudness) EXPECT_NEAR(bar, -23.0, 1.0);
}

TEST(SongSections, AQuietIntroThenTheFullSong) {
  const double seconds = 64.0;  // 32 bars at 120 bpm
  const std::vector<double> truth = BeatGrid(120, 120, seconds);
  std::vector<float> song = ClickTrack(truth, 4, kRate, seconds);
  for (std::size_t i = 0; i < std::size_t(16.0 * kRate); ++i) song[i] *= 0.1f;  // 8 bars at -20 dB
  const SongAnalysis a = Analyse(song);
  ASSERT_GE(a.sections.size(), 2u);
  EXPECT_EQ(a.sections.front().kind, "intro");
  EXPECT_LT(a.sections.front().intensity, 0.3f);
  EXPECT_NEAR(a.sections[1].start, 16.0, 0.1);
  EXPECT_GT(a.sections[1].intensity, 0.9f);
  int bars = 0;
  for (const SongSection& s : a.sections) bars += s.bars;
  EXPECT_EQ(bars, int(a.downbeats.size()));
}

TEST(SongAnalysisJob, ReportsProgressAndTheHeadThenTheWhole) {
  TempDir dir;
  const std::vector<double> truth = BeatGrid(110, 110, 45.0);
  const std::vector<float> mono = ClickTrack(truth, 4, 44100, 45.0);
  std::vector<float> stereo;
  for (float v : mono) stereo.insert(stereo.end(), {v, v});
  ASSERT_TRUE(EncodeSong(dir / "clicks.ogg", stereo, 44100, 2));
  FfmpegSongDecoder decoder;
  BeatAnalyzer analyzer;
  std::vector<float> progress;
  int heads = 0;
  SongAnalysisCallbacks callbacks;
  callbacks.progress = [&](float p) { progress.push_back(p); };
  callbacks.head = [&](const SongAnalysis& head) {
    ++heads;
    EXPECT_NEAR(head.analysed, 30.0, 0.5);
    EXPECT_FALSE(head.complete);
  };
  SongAnalysis out;
  std::string error;
  ASSERT_TRUE(AnalyseSong(decoder, dir / "clicks.ogg", analyzer, callbacks, out, error)) << error;
  EXPECT_EQ(heads, 1);
  EXPECT_TRUE(out.complete);
  EXPECT_NEAR(out.tempo, 110.0, 2.0);
  EXPECT_GE(BeatF(out.beats, truth), 0.95);
  ASSERT_GT(progress.size(), 10u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 1.0f);

  std::atomic<bool> cancel{true};
  callbacks.cancel = &cancel;
  BeatAnalyzer second;
  EXPECT_FALSE(AnalyseSong(decoder, dir / "clicks.ogg", second, callbacks, out, error));
  EXPECT_EQ(error, "cancelled");
  BeatAnalyzer third;
  EXPECT_FALSE(AnalyseSong(decoder, dir / "nothing here.mp3", third, {}, out, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace lb::test
