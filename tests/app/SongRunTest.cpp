// Headless runs on a song of the player's own, named with --song: the run plays it, the library
// and the analysis are kept in the data folder, and the same song and seed give the same course.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/ReplayFile.h"
#include "support/ClickWav.h"
#include "support/RunProgram.h"

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

int RunGame(const std::string& args) {
  const std::string cmd = std::string(LB_GAME_BINARY) + " " + args + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using lb::test::WriteClickWav;

std::vector<nlohmann::json> Events(const fs::path& file, const std::string& kind) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_object() && e.value("event", "") == kind) out.push_back(std::move(e));
  }
  return out;
}

class SongRun : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("lb-songrun-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Game(const std::string& data, const std::string& events) {
    return "--headless --autoplay --seconds 40 --seed 7 --data-dir " + (dir / data).string() + " --events " +
           (dir / events).string();
  }
  fs::path dir;
};

TEST_F(SongRun, TheRunPlaysTheSongAndTheSameSongAndSeedLayTheSameCourse) {
  WriteClickWav(dir / "My Song.wav", 105.0, 30.0);
  const std::string song = " --song '" + (dir / "My Song.wav").string() + "'";
  ASSERT_EQ(RunGame(Game("d1", "e1.jsonl") + song), 0);
  ASSERT_EQ(RunGame(Game("d2", "e2.jsonl") + song), 0);
  const auto sounds = Events(dir / "e1.jsonl", "sound");
  std::string played;
  for (const auto& e : sounds)
    if (e.value("channel", "") == "music" && e.value("action", "") == "play") played = e.value("name", "");
  ASSERT_EQ(played.rfind("song-", 0), 0u) << "the run played " << played;
  const std::string hash = played.substr(5);
  EXPECT_TRUE(fs::exists(dir / "d1" / "analysis" / (hash + ".json")));
  std::ifstream lib(dir / "d1" / "songs.json");
  const nlohmann::json library = nlohmann::json::parse(lib, nullptr, false);
  ASSERT_TRUE(library.is_object());
  ASSERT_EQ(library["songs"].size(), 1u);
  EXPECT_EQ(library["songs"][0]["hash"], hash);
  EXPECT_EQ(library["songs"][0]["path"], (dir / "My Song.wav").string());
  // Nothing copied into the data folder but the small files.
  for (const auto& entry : fs::recursive_directory_iterator(dir / "d1"))
    EXPECT_LT(entry.is_regular_file() ? fs::file_size(entry.path()) : 0u, 200000u) << entry.path();
  const auto segments1 = Events(dir / "e1.jsonl", "segment");
  const auto segments2 = Events(dir / "e2.jsonl", "segment");
  ASSERT_GT(segments1.size(), 3u);
  EXPECT_EQ(segments1, segments2);
}

// A song far from the layouts' 120 bpm is played at a stretch where the course's beats are the
// song's own (two of them, or half of one), and only templates whose marks hold at it are laid:
// the perfect player, taking off on the marks, never dies, every take-off is judged PERFECT and
// falls on a click, across the song's loop too. Three or five beats to a course bar put every
// other mark between the clicks, and a squeezed template dropped the player into its spikes.
TEST_F(SongRun, ThePerfectPlayerTakesOffOnTheClicksOfASlowAndAFastSong) {
  for (const double bpm : {75.0, 170.0}) {
    SCOPED_TRACE(std::to_string(bpm) + " bpm");
    const std::string tag = std::to_string(int(bpm));
    const fs::path song = dir / ("clicks" + tag + ".wav");
    WriteClickWav(song, bpm, 45.0);
    const fs::path events = dir / ("e" + tag + ".jsonl");
    ASSERT_EQ(RunGame("--headless --autoplay --seconds 120 --seed 3 --data-dir " + (dir / ("d" + tag)).string() +
                      " --events " + events.string() + " --song " + song.string()),
              0);
    EXPECT_TRUE(Events(events, "died").empty()) << "died at " << Events(events, "died")[0]["time"];
    std::ifstream lib(dir / ("d" + tag) / "songs.json");
    const nlohmann::json library = nlohmann::json::parse(lib, nullptr, false);
    ASSERT_TRUE(library.is_object());
    const double length = library["songs"][0]["duration"].get<double>();
    double started = -1.0;
    for (const auto& e : Events(events, "sound"))
      if (e.value("channel", "") == "music" && e.value("action", "") == "play") started = e["time"].get<double>();
    ASSERT_GE(started, 0.0);
    const auto judged = Events(events, "judge");
    const auto jumps = Events(events, "jump");
    ASSERT_GT(jumps.size(), 25u);
    // The run's opening hop is not judged.
    EXPECT_EQ(judged.size() + 1, jumps.size());
    for (const auto& j : judged) EXPECT_EQ(j["kind"], "perfect") << "at " << j["time"];
    // Within 70 ms of a click, as a beat tracker is scored; the odd bar where the song loops
    // mid-bar (its file is no whole number of bars) may take a few off.
    int onBeat = 0;
    for (std::size_t i = 1; i < jumps.size(); ++i) {
      const double beats = std::fmod(jumps[i]["time"].get<double>() - started, length) * bpm / 60.0;
      if (std::abs(beats - std::round(beats)) * 60.0 / bpm < 0.07) ++onBeat;
    }
    EXPECT_GE(onBeat, int(0.9 * double(jumps.size() - 1))) << "of " << jumps.size() - 1 << " take-offs";
  }
}

// An MP3 states a longer length than it decodes (its encoder's padding): the song must loop where
// its analysed beats end, or each loop moves the course off the music until a jump misses.
TEST_F(SongRun, AnMp3LoopsWhereItsAnalysedBeatsEndSoTheCourseStaysOnTheMusic) {
  WriteClickWav(dir / "clicks.wav", 112.0, 20.0);
  const fs::path mp3 = dir / "clicks.mp3";
  ASSERT_EQ(
      std::system(("ffmpeg -v error -y -i " + (dir / "clicks.wav").string() + " -b:a 128k " + mp3.string()).c_str()), 0)
      << "ffmpeg (scripts/packages.txt) encodes the song";
  for (const int seed : {1, 2}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const fs::path events = dir / ("mp3-" + std::to_string(seed) + ".jsonl");
    ASSERT_EQ(RunGame("--headless --autoplay --seconds 200 --seed " + std::to_string(seed) + " --data-dir " +
                      (dir / ("dm" + std::to_string(seed))).string() + " --events " + events.string() + " --song " +
                      mp3.string()),
              0);
    EXPECT_TRUE(Events(events, "died").empty()) << "died at " << Events(events, "died")[0]["time"];
    // The first loop's odd bar may miss one mark (a WAV does the same); a drifting course misses many.
    int offMarks = 0;
    for (const auto& j : Events(events, "judge")) offMarks += j["kind"] != "perfect";
    EXPECT_LE(offMarks, 1);
  }
}

TEST_F(SongRun, ASongThatIsNotThereEndsTheStartWithExitCodeOne) {
  EXPECT_EQ(RunGame(Game("d", "e.jsonl") + " --song " + (dir / "nothing.mp3").string()), 1);
}

// The run's replay carries the song's analysis: it plays again with the file gone (as on the
// server, which never has it), and a replay stripped of the analysis is one line and exit 1.
TEST_F(SongRun, ARunOnTheSongIsKeptAsAReplayThatPlaysAgainWithoutTheFile) {
  WriteClickWav(dir / "My Song.wav", 118.0, 50.0);
  ASSERT_EQ(RunGame(Game("d", "e.jsonl") + " --autoplay-skill novice --song '" + (dir / "My Song.wav").string() + "'"),
            0);
  fs::path best;
  for (const auto& e : fs::directory_iterator(dir / "d" / "replays"))
    if (e.path().filename().string().rfind("best-imported-", 0) == 0) best = e.path();
  ASSERT_FALSE(best.empty()) << "no replay of the run on the imported song was kept";
  fs::remove(dir / "My Song.wav");
  const lb::test::ProgramResult played = lb::test::RunProgram(LB_GAME_BINARY, "--headless --replay " + best.string());
  EXPECT_EQ(played.code, 0) << played.out;
  EXPECT_NE(played.out.find("replay: score "), std::string::npos) << played.out;

  std::ifstream in(best, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  lb::app::Replay replay;
  std::string error;
  ASSERT_TRUE(lb::app::DecodeReplay(bytes, replay, error)) << error;
  EXPECT_EQ(replay.song, "imported:" + replay.songHash);
  replay.songAnalysis.clear();
  std::ofstream(dir / "stripped.lbr", std::ios::binary) << lb::app::EncodeReplay(replay);
  const lb::test::ProgramResult stripped = lb::test::RunProgram(
      LB_GAME_BINARY, "--headless --replay " + (dir / "stripped.lbr").string(), "&1");
  EXPECT_EQ(stripped.code, 1);
  EXPECT_NE(stripped.out.find("carries no analysis"), std::string::npos) << stripped.out;
}

}  // namespace
