// Headless runs on a song of the player's own, named with --song: the run plays it, the library
// and the analysis are kept in the data folder, and the same song and seed give the same course.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

/// A 16-bit mono WAV of clicks at `bpm` (a low one on each bar of four) over a quiet hum.
void WriteClickWav(const fs::path& path, double bpm, double seconds) {
  const int rate = 22050;
  const std::uint32_t frames = std::uint32_t(seconds * rate);
  std::vector<std::int16_t> pcm(frames);
  const double beat = 60.0 / bpm;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const int k = int(t / beat);
    const double since = t - k * beat;
    double v = 0.05 * std::sin(2 * M_PI * 220 * t);
    if (since < 0.05) v += 0.6 * std::exp(-since * 60) * std::sin(2 * M_PI * (k % 4 == 0 ? 80 : 1200) * since);
    pcm[i] = std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32000));
  }
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + frames * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(frames * 2);
  out.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(frames * 2));
}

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

TEST_F(SongRun, ASongThatIsNotThereEndsTheStartWithExitCodeOne) {
  EXPECT_EQ(RunGame(Game("d", "e.jsonl") + " --song " + (dir / "nothing.mp3").string()), 1);
}

}  // namespace
