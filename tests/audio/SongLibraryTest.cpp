// The song library: the music folder scanned (depth, links back up the tree), every kind of bad
// file one log line and "CANNOT PLAY THIS FILE" with the good songs unharmed, the analysis
// cache used, redone when damaged or old, the library file kept across starts and a damaged
// one set aside; the grid the course gets from an analysis; an imported song through the mixer.
#include <gtest/gtest.h>

#include "support/SongFixtures.h"
#include "audio/SongLibrary.h"
#include "backends/ffmpeg/FfmpegSongDecoder.h"
#include "backends/mixer/BeatAnalyzer.h"
#include "backends/mixer/Mixer.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

namespace Marvolt {
namespace {

namespace fs = std::filesystem;
using lb::test::LogCapture;
using lb::test::TempDir;

/// The decoder and analyser installed for one test, as the app installs them.
struct Installed {
  lb::FfmpegSongDecoder decoder;
  lb::BeatAnalyzerFactory analyzers;
  Installed() {
    lb::SetSongDecoder(&decoder);
    lb::SetSongAnalyzerFactory(&analyzers);
  }
  ~Installed() {
    lb::SetSongDecoder(nullptr);
    lb::SetSongAnalyzerFactory(nullptr);
  }
};

fs::path MakeSong(const fs::path& path, double bpm = 120.0, double seconds = 12.0) {
  fs::create_directories(path.parent_path());
  const int rate = 22050;
  EXPECT_TRUE(lb::test::EncodeSong(
      path, lb::test::ClickTrack(lb::test::BeatGrid(bpm, bpm, seconds, 0.2), 4, rate, seconds), rate, 1));
  return path;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const LibrarySong* ByName(const SongLibrary& library, const std::string& file) {
  for (const LibrarySong& s : library.Songs())
    if (s.path.filename() == file) return &s;
  return nullptr;
}

class Library : public ::testing::Test {
protected:
  Installed installed;
  TempDir data, music;
};

TEST_F(Library, FindsSongsFourFoldersDeepOnceEachThroughALinkLoop) {
  MakeSong(music / "top.wav");
  MakeSong(music.Path() / "a" / "b" / "c" / "d" / "deep.wav");
  MakeSong(music.Path() / "a" / "b" / "c" / "d" / "e" / "too deep.wav");
  std::ofstream(music / "notes.txt") << "not a song\n";
  // A link back to the top: followed once at most, never round and round.
  fs::create_directory_symlink(music.Path(), music.Path() / "a" / "loop");
  const std::vector<fs::path> found = FindSongFiles(music.Path());
  std::vector<std::string> names;
  for (const fs::path& f : found) names.push_back(f.filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"deep.wav", "top.wav"}));
}

TEST_F(Library, AnalysesCachesAndKeepsTheListAcrossStarts) {
  MakeSong(music / "Song.wav");
  std::string hash;
  {
    SongLibrary library(data.Path(), music.Path());
    library.Scan();
    ASSERT_TRUE(library.WaitIdle(60.0));
    const LibrarySong* s = ByName(library, "Song.wav");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->state, SongState::Ready);
    EXPECT_EQ(s->hash.size(), 64u);
    EXPECT_NEAR(s->tempo, 120.0, 2.0);
    EXPECT_NEAR(s->duration, 12.0, 0.1);
    ASSERT_TRUE(s->grid);
    EXPECT_FALSE(s->grid->bars.empty());
    EXPECT_EQ(SongRowStatus(*s), "0:12  120 BPM");
    EXPECT_LT(s->loudness, -14.0);
    EXPECT_NEAR(s->gain, std::pow(10.0, (-14.0 - s->loudness) / 20.0), 1e-3) << "it plays at -14 LUFS";
    hash = s->hash;
  }
  const fs::path cache = data.Path() / "analysis" / (hash + ".json");
  ASSERT_TRUE(fs::exists(cache));
  const auto cachedAt = fs::last_write_time(cache);
  LogCapture log;
  SongLibrary again(data.Path(), music.Path());
  ASSERT_EQ(again.Songs().size(), 1u);
  EXPECT_EQ(again.Songs()[0].hash, hash);
  EXPECT_EQ(again.Songs()[0].title, "Song");
  ASSERT_TRUE(again.WaitIdle(60.0));
  EXPECT_EQ(again.Songs()[0].state, SongState::Ready);
  EXPECT_TRUE(again.Songs()[0].grid);
  EXPECT_EQ(fs::last_write_time(cache), cachedAt) << "the cached analysis was made again";
  EXPECT_EQ(log.Count(lb::LogLevel::Warning), 0);
}

TEST_F(Library, ADamagedOrOlderCacheIsOneLineAndRedone) {
  MakeSong(music / "Song.wav");
  std::string hash;
  {
    SongLibrary library(data.Path(), music.Path());
    library.Scan();
    ASSERT_TRUE(library.WaitIdle(60.0));
    hash = library.Songs()[0].hash;
  }
  const fs::path cache = data.Path() / "analysis" / (hash + ".json");
  const std::string good = Read(cache);
  nlohmann::json older = nlohmann::json::parse(good);
  older["version"] = lb::kSongAnalysisVersion - 1;
  for (const std::string& damaged : {good.substr(0, good.size() / 2), older.dump()}) {
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << damaged;
    LogCapture log;
    SongLibrary library(data.Path(), music.Path());
    ASSERT_TRUE(library.WaitIdle(60.0));
    EXPECT_EQ(library.Songs()[0].state, SongState::Ready);
    EXPECT_EQ(log.Count(lb::LogLevel::Warning), 1);
    EXPECT_EQ(log.Count("analysing the song again"), 1);
    lb::SongAnalysis redone;
    std::string error;
    EXPECT_TRUE(lb::SongAnalysisFromJson(Read(cache), redone, error)) << error;
  }
}

TEST_F(Library, ARemovedSongStaysOffAMissingOneStaysListedAChangedOneIsReadAgain) {
  const fs::path one = MakeSong(music / "one.wav");
  const fs::path two = MakeSong(music / "two.wav", 100.0);
  {
    SongLibrary library(data.Path(), music.Path());
    library.Scan();
    ASSERT_TRUE(library.WaitIdle(60.0));
    library.Remove(0);
    EXPECT_EQ(library.Listed(), (std::vector<std::size_t>{1}));
  }
  fs::remove(two);
  MakeSong(one, 140.0);  // the same name, another song
  SongLibrary library(data.Path(), music.Path());
  library.Scan();
  EXPECT_EQ(library.Listed(), (std::vector<std::size_t>{1})) << "a removed song came back with a scan";
  EXPECT_EQ(SongRowStatus(library.Songs()[1]), "MISSING");
  EXPECT_EQ(library.Songs()[0].hash, "") << "a changed file kept its old identity";
  EXPECT_TRUE(fs::exists(one));
  // Adding it by hand (a drop, --song) takes it back.
  ASSERT_TRUE(library.Add(one));
  ASSERT_TRUE(library.WaitIdle(60.0));
  EXPECT_EQ(library.Listed().size(), 2u);
  EXPECT_NEAR(library.Songs()[0].tempo, 140.0, 3.0);
}

TEST_F(Library, ADamagedLibraryFileIsOneLineAndSetAside) {
  std::ofstream(data / "songs.json") << "{\"songs\": [ {\"path\": ";
  LogCapture log;
  SongLibrary library(data.Path(), music.Path());
  EXPECT_TRUE(library.Songs().empty());
  EXPECT_EQ(log.Count(lb::LogLevel::Warning), 1);
  EXPECT_TRUE(fs::exists(data / "songs.json.bad"));
}

// ---- Bad files ----

struct BadFile {
  const char* name;
  void (*make)(const fs::path&);
};

std::vector<std::uint8_t> Bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}
void Put(const fs::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
void MakeFlac(const fs::path& p) {
  lb::test::EncodeSong(p, lb::test::StereoTones(300, 500, 0.4f, 44100, 8.0), 44100, 2);
}

const BadFile kBadFiles[] = {
    {"text", [](const fs::path& p) { std::ofstream(p) << "these are the lyrics, not the song\n"; }},
    {"empty", [](const fs::path& p) { std::ofstream{p}; }},
    {"cut_in_header",
     [](const fs::path& p) {
       MakeFlac(p);
       auto b = Bytes(p);
       b.resize(30);
       Put(p, b);
     }},
    {"cut_in_half",
     [](const fs::path& p) {
       MakeFlac(p);
       auto b = Bytes(p);
       b.resize(b.size() / 2);
       Put(p, b);
     }},
    {"garbage_from_the_middle",
     [](const fs::path& p) {
       MakeFlac(p);
       auto b = Bytes(p);
       for (std::size_t i = b.size() / 3; i < b.size(); ++i) b[i] = std::uint8_t((i * 2654435761u) >> 13);
       Put(p, b);
     }},
    {"garbage_after_the_head",
     [](const fs::path& p) {
       // Past the 30 s the identity reads: only the analysis meets the damage.
       lb::test::EncodeSong(p, lb::test::StereoTones(300, 500, 0.4f, 22050, 40.0), 22050, 2);
       auto b = Bytes(p);
       for (std::size_t i = b.size() * 7 / 8; i < b.size(); ++i) b[i] = std::uint8_t((i * 2654435761u) >> 13);
       Put(p, b);
     }},
    {"three_hours",
     [](const fs::path& p) {
       const std::uint32_t bytes = 8000u * 2 * 3 * 3600;
       lb::test::WriteWavHeader(p, 8000, 1, bytes, 0);
       fs::resize_file(p, 44u + bytes);
     }},
    {"rate_4k", [](const fs::path& p) { lb::test::WriteWavHeader(p, 4000, 1, 8000, 8000); }},
    {"rate_500k", [](const fs::path& p) { lb::test::WriteWavHeader(p, 500000, 1, 8000, 8000); }},
    {"twelve_channels", [](const fs::path& p) { lb::test::WriteWavHeader(p, 44100, 12, 24000, 24000); }},
};

class BadFiles : public Library, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, SayCannotPlayInOneLineAndTheOtherSongsPlay) {
  MakeSong(music / "a good one.wav");
  const fs::path bad = music / (std::string("b ") + GetParam().name + ".flac");
  GetParam().make(bad);
  {
    LogCapture log;
    SongLibrary library(data.Path(), music.Path());
    library.Scan();
    ASSERT_TRUE(library.WaitIdle(60.0)) << "the bad file hung the worker";
    const LibrarySong* s = ByName(library, bad.filename().string());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->state, SongState::Bad);
    EXPECT_FALSE(s->Playable());
    EXPECT_EQ(SongRowStatus(*s), "CANNOT PLAY THIS FILE");
    EXPECT_EQ(log.lines.size(), 1u) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_EQ(log.Count("cannot play this file"), 1);
    ASSERT_TRUE(ByName(library, "a good one.wav"));
    EXPECT_EQ(ByName(library, "a good one.wav")->state, SongState::Ready);
  }
  // Kept as bad: the next start does not read it again (no new line), unless the file changes.
  LogCapture log;
  SongLibrary library(data.Path(), music.Path());
  library.Scan();
  ASSERT_TRUE(library.WaitIdle(60.0));
  EXPECT_EQ(ByName(library, bad.filename().string())->state, SongState::Bad);
  EXPECT_EQ(log.lines.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SongRow, SaysWhatTheSongIsAt) {
  LibrarySong s;
  s.duration = 205.4;
  EXPECT_EQ(SongRowStatus(s), "WAITING");
  s.state = SongState::Analysing;
  s.progress = 0.42f;
  EXPECT_EQ(SongRowStatus(s), "ANALYSING 42 %");
  // Its head is in: it can play while the rest is analysed.
  s.grid = std::make_shared<const SongGrid>();
  s.tempo = 127.6;
  EXPECT_TRUE(s.Playable());
  EXPECT_EQ(SongRowStatus(s), "3:25  128 BPM  ANALYSING 42 %");
  s.state = SongState::Ready;
  EXPECT_EQ(SongRowStatus(s), "3:25  128 BPM");
  s.state = SongState::Missing;
  EXPECT_EQ(SongRowStatus(s), "MISSING");
  EXPECT_FALSE(s.Playable());
  s.state = SongState::Bad;
  EXPECT_EQ(SongRowStatus(s), "CANNOT PLAY THIS FILE");
  EXPECT_FALSE(s.Playable());
}

// ---- The course's grid ----

lb::SongAnalysis Steady(double bpm, int meter, double seconds) {
  lb::SongAnalysis a;
  a.tempo = bpm;
  a.meter = meter;
  a.duration = a.analysed = seconds;
  a.complete = true;
  for (double t = 0.5; t < seconds; t += 60.0 / bpm) a.beats.push_back(t);
  for (std::size_t i = 0; i < a.beats.size(); i += std::size_t(meter)) a.downbeats.push_back(a.beats[i]);
  a.sections = {{0.5, 4, 0.2f, "intro"}, {0.5 + 4 * meter * 60.0 / bpm, 8, 1.0f, "chorus"}};
  return a;
}

TEST(SongGridFromAnalysis, BarsOfSongBeatsThatASegmentCanBeStretchedTo) {
  struct Case {
    double bpm;
    int meter;
    double gridBpm, barSeconds;
  };
  // Four song beats to a course bar wherever a segment stretches to them (66 to 132 bpm), else
  // two (double time) or eight (half time): a course beat is always a song beat, or two, or
  // half of one, so a take-off mark on it is on the song's beat. Three beats (72 bpm) or five
  // (150) would put every other mark between the song's beats.
  for (const Case c :
       {Case{120, 4, 120, 2.0}, Case{60, 4, 120, 2.0}, Case{200, 4, 100, 2.4}, Case{90, 3, 90, 240.0 / 90},
        Case{160, 2, 80, 3.0}, Case{84, 4, 84, 240.0 / 84}, Case{72, 4, 72, 240.0 / 72}, Case{150, 4, 75, 3.2},
        Case{176, 4, 88, 240.0 / 88}, Case{156, 3, 78, 240.0 / 78}, Case{130, 4, 130, 240.0 / 130},
        Case{134, 4, 67, 240.0 / 67}, Case{64, 4, 128, 240.0 / 128}}) {
    SCOPED_TRACE(std::to_string(c.bpm) + " bpm in " + std::to_string(c.meter));
    const SongGrid g = GridFromAnalysis(Steady(c.bpm, c.meter, 60.0), "song-x", 60.0);
    EXPECT_NEAR(g.bpm, c.gridBpm, 1e-4);
    // The bars of the loop before come first.
    const auto first = std::lower_bound(g.bars.begin(), g.bars.end(), 0.0);
    ASSERT_GT(g.bars.end() - first, 4);
    EXPECT_NEAR(first[0], 0.5, 1e-9) << "the course's bars start on the song's first downbeat";
    EXPECT_NEAR(g.BarSecondsAt(first[2] + 0.01), c.barSeconds, 1e-4);
    EXPECT_NEAR(g.SinceDownbeat(first[3] + 0.25), 0.25, 1e-9);
    EXPECT_TRUE(g.denserWhenLoud);
    EXPECT_LT(g.IntensityAt(1.0), kQuietIntensity);
    EXPECT_GE(g.IntensityAt(0.5 + 6 * c.meter * 60.0 / c.bpm), kLoudIntensity);
  }
}

TEST(SongGridFromAnalysis, ABarAcrossTheLoopIsBetweenHalfAndOneAndAHalfBars) {
  for (double seconds : {60.0, 60.9, 61.6}) {
    const SongGrid g = GridFromAnalysis(Steady(120, 4, seconds), "song-x", seconds);
    // The last bar of the file runs into the first of the next loop, one bar on from the start.
    const double last = g.SinceDownbeat(seconds - 0.01);
    const double across = g.SecondsOfBars(seconds - 0.01, 1);
    EXPECT_GE(across, 1.0) << seconds;
    EXPECT_LT(across, 3.0) << seconds;
    EXPECT_NEAR(g.SinceDownbeat(seconds - 0.01 - last + across - seconds + 0.1), 0.1, 1e-6) << seconds;
  }
}

TEST(SongGridFromAnalysis, FollowsADriftingSongsOwnBarsAndRunsOnPastThem) {
  lb::SongAnalysis a = Steady(120, 4, 20.0);
  a.downbeats = {1.0, 3.0, 5.1, 7.3};  // slowing down
  const SongGrid g = GridFromAnalysis(a, "song-x", 40.0);
  EXPECT_NEAR(g.SinceDownbeat(5.2), 0.1, 1e-9);
  EXPECT_NEAR(g.BarSecondsAt(6.0), 2.2, 1e-9);
  // Past the last bar known (the head's analysis), at the song's tempo.
  EXPECT_NEAR(g.SinceDownbeat(7.3 + 2.0 + 0.5), 0.5, 1e-9);
}

// ---- Playing an imported song ----

/// RMS of the left channel of the first `seconds` the mixer plays of `clip`.
double PlayedRms(lb::Mixer& mixer, const lb::AudioClipPtr& clip, double seconds) {
  auto channel = mixer.CreateChannel();
  channel->SetClip(clip);
  channel->Play();
  const std::size_t frames = std::size_t(seconds * lb::kAudioOutputRate);
  std::vector<float> out(frames * 2);
  for (std::size_t done = 0; done < frames; done += 4096) {
    mixer.Service();
    mixer.Render(out.data() + done * 2, std::min<std::size_t>(4096, frames - done));
  }
  double sum = 0.0;
  for (std::size_t i = 0; i < out.size(); i += 2) sum += double(out[i]) * out[i];
  return std::sqrt(sum / double(frames));
}

TEST_F(Library, AnImportedSongStreamsThroughTheMixerAtItsGain) {
  const fs::path song = music / "tone.mp3";
  ASSERT_TRUE(lb::test::EncodeSong(song, lb::test::StereoTones(440, 440, 0.3f, 44100, 4.0), 44100, 2));
  lb::Mixer mixer(lb::MixerConfig{});
  const lb::AudioClipPtr plain = mixer.LoadSong(song, "song-plain", 1.0f);
  const lb::AudioClipPtr halved = mixer.LoadSong(song, "song-halved", 0.5f);
  ASSERT_TRUE(plain && halved);
  EXPECT_EQ(plain->Name(), "song-plain");
  EXPECT_TRUE(plain->IsStreamed());
  EXPECT_NEAR(plain->Length(), 4.0, 0.1);
  const double full = PlayedRms(mixer, plain, 2.0);
  EXPECT_GT(full, 0.1);
  EXPECT_NEAR(PlayedRms(mixer, halved, 2.0) / full, 0.5, 0.02);
  LogCapture log;
  std::ofstream(music / "not a song.mp3") << "lyrics\n";
  EXPECT_FALSE(mixer.LoadSong(music / "not a song.mp3", "song-bad", 1.0f));
  EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
}  // namespace Marvolt
