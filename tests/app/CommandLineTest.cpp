// The command line, the scripted input format and the capped log file.
#include "app/CommandLine.h"
#include "app/LogFile.h"
#include "backends/headless/ScriptedInput.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace lb;
using namespace lb::app;

namespace {

TEST(CommandLine, ReadsEveryOptionAndRefusesBadOnes) {
  auto ok = ParseCommandLine({"--headless", "--autoplay", "--frames", "10", "--seconds", "2.5", "--fps", "60",
                              "--seed", "7", "--data-dir", "/tmp/x", "--scene", "S", "--input", "in", "--events",
                              "ev", "--screenshot", "s.png", "--record", "r.wav", "--uncapped", "--config", "c.json",
                              "--log-level", "debug"});
  ASSERT_TRUE(ok.options);
  const Options& o = *ok.options;
  EXPECT_TRUE(o.headless && o.autoplay && o.uncapped);
  EXPECT_EQ(o.frames, 10);
  EXPECT_DOUBLE_EQ(o.seconds, 2.5);
  EXPECT_EQ(o.fps, 60);
  EXPECT_EQ(o.seed, 7u);
  EXPECT_EQ(o.scene, "S");
  EXPECT_EQ(o.events, "ev");
  const std::vector<std::vector<std::string>> bad = {
      {"--nope"}, {"--frames"}, {"--frames", "-1"}, {"--frames", "ten"}, {"--fps", "0"},
      {"--seconds", "nan"}, {"--log-level", "loud"}, {"--scene", ""}, {"--seed", "-3"},
      {"--autoplay-skill"}, {"--autoplay-skill", "pro"}, {"--autoplay-skill", ""}};
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0]);
    auto r = ParseCommandLine(args);
    EXPECT_FALSE(r.options);
    EXPECT_FALSE(r.error.empty());
  }
}

TEST(CommandLine, AutoplaySkillNamesALevelAndImpliesAutoplay) {
  EXPECT_FALSE(ParseCommandLine({}).options->autoplay);
  EXPECT_EQ(ParseCommandLine({"--autoplay"}).options->autoplaySkill, "perfect");
  for (const char* level : {"perfect", "expert", "casual", "novice"}) {
    SCOPED_TRACE(level);
    auto r = ParseCommandLine({"--headless", "--autoplay-skill", level});
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->autoplay);
    EXPECT_EQ(r.options->autoplaySkill, level);
  }
}

TEST(ScriptedInputFile, ReplaysChangesOnTheirFramesAndSkipsBadLines) {
  auto script = ScriptedInput::FromText(
      "# a comment\n\n2 down 270 480\n3 move 300 500\n4 up\n4 key space down\nx down 1 2\n5 jump\n5 key nokey down\n"
      "6 down 1\n7 key space up\n");
  EXPECT_EQ(script.changes().size(), 5u);
  InputState s;
  std::vector<std::string> seen;
  for (long f = 0; f < 8; ++f) {
    script.Sample(f, s);
    seen.push_back(std::to_string(s.pointerDown) + std::to_string(s.pointerHeld) + std::to_string(s.pointerUp) +
                   std::to_string(s.KeyHeld(Key::Space)));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"0000", "0000", "1100", "0100", "0011", "0001", "0001", "0000"}));
  EXPECT_EQ(s.pointerPosition, glm::vec2(300, 500));
}

TEST(LogFileCap, RotatesSoTheLogNeverGrowsPastTwoFiles) {
  const auto dir = std::filesystem::temp_directory_path() / ("lb-log-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    LogFile log(dir / "lanebeat.log", 1000);
    for (int i = 0; i < 500; ++i) log.Write(LogLevel::Info, "a line of about forty characters........");
  }
  EXPECT_LE(std::filesystem::file_size(dir / "lanebeat.log"), 1100u);
  EXPECT_LE(std::filesystem::file_size(dir / "lanebeat.log.1"), 1100u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
  std::filesystem::remove_all(dir);
}

}  // namespace
