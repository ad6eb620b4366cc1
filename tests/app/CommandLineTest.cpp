// The command line, the scripted input format, and log lines: cleaned, capped, rotated.
#include "app/CommandLine.h"
#include "app/LogFile.h"
#include "backends/headless/ScriptedInput.h"
#include "platform/Clock.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace lb;
using namespace lb::app;

namespace {

TEST(CommandLine, ReadsEveryOptionAndRefusesBadOnes) {
  auto ok = ParseCommandLine(
      {"--headless", "--autoplay", "--frames",    "10",           "--seconds",    "2.5",     "--fps",
       "60",         "--seed",     "7",           "--data-dir",   "/tmp/x",       "--scene", "S",
       "--input",    "in",         "--events",    "ev",           "--screenshot", "s.png",   "--record",
       "r.wav",      "--uncapped", "--config",    "c.json",       "--log-level",  "debug",   "--screenshot-frames",
       "40",         "--song",     "my song.mp3", "--fixed-clock"});
  ASSERT_TRUE(ok.options);
  const Options& o = *ok.options;
  EXPECT_TRUE(o.headless && o.autoplay && o.uncapped && o.fixedClock);
  EXPECT_EQ(o.frames, 10);
  EXPECT_DOUBLE_EQ(o.seconds, 2.5);
  EXPECT_EQ(o.fps, 60);
  EXPECT_EQ(o.seed, 7u);
  EXPECT_EQ(o.scene, "S");
  EXPECT_EQ(o.song, "my song.mp3");
  EXPECT_TRUE(o.sceneGiven);
  // Without --scene the window starts at the intro: the game must know none was named.
  EXPECT_FALSE(ParseCommandLine({"--frames", "1"}).options->sceneGiven);
  EXPECT_EQ(o.events, "ev");
  EXPECT_EQ(o.screenshotFrames, 40);
  const std::vector<std::vector<std::string>> bad = {{"--nope"},
                                                     {"--frames"},
                                                     {"--frames", "-1"},
                                                     {"--frames", "ten"},
                                                     {"--fps", "0"},
                                                     {"--seconds", "nan"},
                                                     {"--log-level", "loud"},
                                                     {"--scene", ""},
                                                     {"--seed", "-3"},
                                                     {"--autoplay-skill"},
                                                     {"--autoplay-skill", "pro"},
                                                     {"--autoplay-skill", ""},
                                                     {"--screenshot-frames", "-2"},
                                                     {"--screenshot-frames"}};
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0]);
    auto r = ParseCommandLine(args);
    EXPECT_FALSE(r.options);
    EXPECT_FALSE(r.error.empty());
  }
}

TEST(CommandLine, ClockAtStandsTheClockAtNoonUtcOfARealDate) {
  const auto r = ParseCommandLine({"--clock-at", "2024-02-29"});
  ASSERT_TRUE(r.options) << r.error;
  const lb::CivilTime t = lb::CivilFromTicks(r.options->clockAt);
  EXPECT_EQ(t, (lb::CivilTime{2024, 2, 29, 12, 0, 0, 0}));
  EXPECT_EQ(ParseCommandLine({}).options->clockAt, -1);
  for (const char* day : {"2023-02-29", "2024-13-01", "2024-1-01", "1969-12-31", "2024-01-01T00", "today", ""}) {
    SCOPED_TRACE(day);
    EXPECT_FALSE(ParseCommandLine({"--clock-at", day}).options);
  }
  // A ghost track is what a replay gives; alone it names nothing to play.
  EXPECT_FALSE(ParseCommandLine({"--headless", "--ghost-track", "t.txt"}).options);
  EXPECT_EQ(ParseCommandLine({"--headless", "--replay", "r.lbr", "--ghost-track", "t.txt"}).options->ghostTrack,
            "t.txt");
}

TEST(CommandLine, AutoplaySkillNamesALevelAndImpliesAutoplay) {
  EXPECT_FALSE(ParseCommandLine({}).options->autoplay);
  // Plain --autoplay leaves the level at its default; below, the level option alone has to switch
  // autoplay on.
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
  // Kept are the lines for frames 2, 3, 4 (two of them) and 7. Dropped are a frame that is no
  // number, an unknown verb, an unknown key and a press without its y.
  EXPECT_EQ(script.changes().size(), 5u);
  InputState s;
  std::vector<std::string> seen;
  // One state is carried through consecutive frames, because held buttons and keys persist from
  // sample to sample while the down and up flags last a single frame.
  for (long f = 0; f < 8; ++f) {
    script.Sample(f, s);
    seen.push_back(std::to_string(s.pointerDown) + std::to_string(s.pointerHeld) + std::to_string(s.pointerUp) +
                   std::to_string(s.KeyHeld(Key::Space)));
  }
  // Digits are pointer down, held, up, then space held. The press on frame 2 gives 1100, frame 3
  // keeps only held, and frame 4 has the release together with the key press, 0011.
  EXPECT_EQ(seen, (std::vector<std::string>{"0000", "0000", "1100", "0100", "0011", "0001", "0001", "0000"}));
  EXPECT_EQ(s.pointerPosition, glm::vec2(300, 500));
}

TEST(ScriptedInputFile, TextLinesTypeTheRestOfTheLineAsItStands) {
  auto script = ScriptedInput::FromText(
      "3 text Ann & Bo # not a comment\n4 key backspace down\n4 text  x\n5 text\n6 texts abc\n7 text \xc3\xa9\r\n");
  // "6 texts" is no text line and no other kind of line either.
  ASSERT_EQ(script.changes().size(), 5u);
  // Typed text lasts one frame. A single space after the word "text" is the separator, so "4 text
  // x" types " x"; "5 text" counts as a change but types nothing, and the carriage return ending
  // the last line is dropped.
  InputState s;
  std::vector<std::string> typed;
  for (long f = 0; f < 8; ++f) {
    script.Sample(f, s);
    typed.push_back(s.text);
    if (f == 4) {
      EXPECT_TRUE(s.KeyDown(Key::Backspace));
    }
  }
  EXPECT_EQ(typed, (std::vector<std::string>{"", "", "", "Ann & Bo # not a comment", " x", "", "", "\xc3\xa9"}));
}

TEST(ScriptedInputFile, DropLinesDropTheRestOfTheLineAsAFileOnlyInTheirFrame) {
  auto script = ScriptedInput::FromText("2 drop /music/My Song #1.mp3\n2 drop /b.ogg\n3 drops x\n4 drop\n");
  ASSERT_EQ(script.changes().size(), 2u);
  InputState s;
  std::vector<std::vector<std::string>> dropped;
  for (long f = 0; f < 6; ++f) {
    script.Sample(f, s);
    dropped.push_back(s.dropped);
  }
  using Files = std::vector<std::string>;
  EXPECT_EQ(dropped, (std::vector<Files>{{}, {}, {"/music/My Song #1.mp3", "/b.ogg"}, {}, {}, {}}));
}

// A line that is no input says where it stands and what is wrong with it, never what it holds:
// a script pointed at a file of secrets would otherwise copy them into the log.
TEST(ScriptedInputFile, ABadLineIsLoggedByItsNumberAndReasonNotItsText) {
  struct Case {
    const char* line;
    const char* reason;
  };
  const Case cases[] = {
      {"password=hunter2", "no frame number"},
      {"-3 up hunter2", "no frame number"},
      {"12", "no change after the frame"},
      {"12 hunter2", "unknown change"},
      {"12 down 5 hunter2", "a position needs two numbers"},
      {"12 key hunter2 down", "unknown key"},
      {"12 key space hunter2", "a key is down or up"},
      {"12 up hunter2", "more fields than the change takes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    test::LogCapture log;
    const ScriptedInput script = ScriptedInput::FromText(std::string("# first\n") + c.line + "\n", "secrets.txt");
    EXPECT_TRUE(script.changes().empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].find("hunter2"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("secrets.txt:2"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find(c.reason), std::string::npos) << log.lines[0];
  }
}

// What a script's changes come out as: frame and kind, in replay order.
std::vector<std::string> Replayed(const std::string& text) {
  std::vector<std::string> out;
  const ScriptedInput script = ScriptedInput::FromText(text);
  // The letter is picked by the kind's numeric value, so reordering that enum changes what the
  // cases expect: "3 down 1 2" becomes "3A".
  for (const auto& c : script.changes()) out.push_back(std::to_string(c.frame) + "ABCDE"[int(c.kind)]);
  return out;
}

// A time-stamped line goes into the first frame that begins at or after its time, so one
// script means the same at every frame rate; numbered lines keep going by their frame.
TEST(ScriptedInputFile, TimeStampedLinesApplyAtTheFirstFrameAtOrAfterTheirTime) {
  const char* text =
      "@0.5 down 270 480\n@0.55 move 10 20\n@1 up\n3 key space down\n"
      "@2.0 key space up\n@-1 up\n@x up\n@ up\n@1e400 up\n@2 text Ann\n";
  struct Case {
    int fps;
    long down, up, keyUp;  // the frames the changes fall in
  };
  for (const Case c : {Case{15, 8, 15, 30}, Case{30, 15, 30, 60}, Case{144, 72, 144, 288}, Case{7, 4, 7, 14}}) {
    SCOPED_TRACE(c.fps);
    ScriptedInput script = ScriptedInput::FromText(text);
    EXPECT_EQ(script.changes().size(), 1u);
    EXPECT_EQ(script.timed().size(), 5u);  // the bad times are skipped
    InputState s;
    long down = -1, up = -1, keyDown = -1, keyUp = -1;
    std::string typed;
    double clock = 0.0;
    for (long f = 0; f < 20 * c.fps; ++f, clock += 1.0 / c.fps) {
      script.SampleAt(f, clock, s);
      if (s.pointerDown) down = f;
      if (s.pointerUp) up = f;
      if (s.KeyDown(Key::Space)) keyDown = f;
      if (keyDown >= 0 && keyUp < 0 && !s.KeyHeld(Key::Space)) keyUp = f;
      typed += s.text;
    }
    EXPECT_EQ(down, c.down);
    EXPECT_EQ(up, c.up);
    EXPECT_EQ(keyDown, 3);
    EXPECT_EQ(keyUp, c.keyUp);
    EXPECT_EQ(typed, "Ann");
    EXPECT_EQ(s.pointerPosition, glm::vec2(10, 20));
  }
  // Sampled without a clock, only the numbered lines apply.
  ScriptedInput script = ScriptedInput::FromText(text);
  InputState s;
  for (long f = 0; f < 100; ++f) {
    script.Sample(f, s);
    EXPECT_FALSE(s.pointerDown);
  }
}

TEST(ScriptedInputFile, SortsByFrameKeepingTheFileOrderWithinOneAndAllowsTrailingComments) {
  struct Case {
    const char* text;
    std::vector<std::string> changes;  // A down, B up, C move, D key down, E key up
  };
  const Case cases[] = {
      {"9 up\n3 down 1 2\n5 move 3 4\n", {"3A", "5C", "9B"}},
      // One frame's lines keep their order, however far apart they stand in the file.
      {"4 down 1 1\n2 up\n4 up\n1 key space down\n4 move 5 5\n", {"1D", "2B", "4A", "4B", "4C"}},
      {"10 down 270 480   # press the play area\n11 up# release\n12 key space up #x y z\n", {"10A", "11B", "12E"}},
      {"   # indented comment\n3 up #\n", {"3B"}},
      // A comment does not excuse a malformed line.
      {"1 up extra # note\n2 down 1 # no y\n# 3 up\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Replayed(c.text), c.changes);
  }
}

TEST(LogLines, ControlBytesAreEscapedAndLongLinesCut) {
  struct Case {
    std::string in, out;
  };
  // Three times the limit, so one limit's worth of bytes is kept and the note must report the
  // other two as cut.
  const std::string big(3 * Log::kMaxLineBytes, 'a');
  // Tabs and newlines are escaped too, which keeps one message on one line. The NUL is appended as
  // a std::string because a plain literal would end there, and literals are split after \x9b
  // because the following 2 would be read as another hex digit.
  const Case cases[] = {
      {"plain text, with \"quotes\" and a \\ stays", "plain text, with \"quotes\" and a \\ stays"},
      {"red \x1b[31mALERT\x1b[0m", "red \\x1b[31mALERT\\x1b[0m"},
      {"bell\a tab\t nl\n cr\r del\x7f nul" + std::string(1, '\0'),
       "bell\\x07 tab\\x09 nl\\x0a cr\\x0d del\\x7f nul\\x00"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5"},  // UTF-8 kept
      // A C1 CSI as UTF-8 and as a lone byte, a cut sequence, an overlong slash, a surrogate.
      {"\xc2\x9b"
       "2J \x9b"
       "2J \xe2\x82 \xc0\xaf \xed\xa0\x80",
       "\\xc2\\x9b2J \\x9b2J \\xe2\\x82 \\xc0\\xaf \\xed\\xa0\\x80"},
      {big,
       std::string(Log::kMaxLineBytes, 'a') + " ... (" + std::to_string(2 * Log::kMaxLineBytes) + " more bytes cut)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out.substr(0, 60));
    EXPECT_EQ(Log::Clean(c.in), c.out);
    // Every sink gets the cleaned line.
    lb::test::LogCapture log;
    Log::Warning(c.in);
    // The capture is new on each pass, so exactly one line is expected even for the input that
    // contains a newline.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], c.out);
  }
  // A cut never splits a character.
  const std::string euros = std::string(Log::kMaxLineBytes - 1, 'a') + "\xe2\x82\xac\xe2\x82\xac";
  // The first euro sign starts on the last byte allowed and needs three, so it is dropped whole;
  // the space in its place is the start of the " ... (" note.
  EXPECT_EQ(Log::Clean(euros).substr(0, Log::kMaxLineBytes), std::string(Log::kMaxLineBytes - 1, 'a') + " ");
}

TEST(LogFileCap, RotatesSoTheLogNeverGrowsPastTwoFiles) {
  // The process id keeps test runs going on at the same time out of each other's directory, which
  // matters for the file count below.
  const auto dir = std::filesystem::temp_directory_path() / ("lb-log-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // 500 lines of 40 characters are at least 20,000 bytes against a cap of 1000, enough for many
    // rotations. The inner scope destroys the log before its files are measured.
    LogFile log(dir / "lanebeat.log", 1000);
    for (int i = 0; i < 500; ++i) log.Write(LogLevel::Info, "a line of about forty characters........");
  }
  // The extra 100 bytes leave room for a line that carries the file just over the cap.
  EXPECT_LE(std::filesystem::file_size(dir / "lanebeat.log"), 1100u);
  EXPECT_LE(std::filesystem::file_size(dir / "lanebeat.log.1"), 1100u);
  // Exactly the live file and one predecessor remain, so older rotations must have been discarded.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
  std::filesystem::remove_all(dir);
}

}  // namespace
