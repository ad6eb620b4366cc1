// The files the game writes for the command line: which of them would land inside the data
// folder, and the event file, which must hold only whole lines at any moment.
#include "app/OutputFiles.h"
#include "backends/headless/JsonLinesSink.h"
#include "platform/World.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace lb;
using namespace lb::app;

namespace {

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(OutputPaths, AnySpellingOfAPlaceInsideTheDataFolderIsFound) {
  lb::test::TempDir tmp;
  const fs::path data = tmp.Path() / "data";
  fs::create_directories(data / "sub");
  fs::create_directories(tmp.Path() / "elsewhere");
  std::ofstream(data / "prefs.sqlite3") << "store";
  fs::create_directory_symlink(data, tmp.Path() / "link-to-data");
  fs::create_symlink(data / "prefs.sqlite3", tmp.Path() / "elsewhere" / "store-link");
  fs::create_hard_link(data / "prefs.sqlite3", tmp.Path() / "elsewhere" / "store-hardlink");
  fs::create_symlink(data / "sub" / "not-yet", tmp.Path() / "elsewhere" / "dangling");
  fs::create_symlink(tmp.Path() / "elsewhere" / "dangling", tmp.Path() / "elsewhere" / "link-to-dangling");
  std::ofstream(tmp.Path() / "elsewhere" / "plain") << "x";
  struct Case {
    fs::path output;
    const char* own;  // where in the data folder it would land; "" when it may be written
  };
  const Case cases[] = {
      {data / "prefs.sqlite3", "prefs.sqlite3"},
      {data / "sub" / ".." / "prefs.sqlite3-wal", "prefs.sqlite3-wal"},  // need not exist
      {data / "." / "prefs.sqlite3-journal", "prefs.sqlite3-journal"},
      {tmp.Path() / "link-to-data" / "prefs.sqlite3-shm", "prefs.sqlite3-shm"},
      {tmp.Path() / "link-to-data" / "lanebeat.log", "lanebeat.log"},
      {data / "lanebeat.log.1", "lanebeat.log.1"},
      {data / "lanebeat.lock", "lanebeat.lock"},
      {data / "settings.json", "settings.json"},
      {tmp.Path() / "elsewhere" / "store-link", "prefs.sqlite3"},
      {tmp.Path() / "elsewhere" / "store-hardlink", "prefs.sqlite3"},
      {data / "events.jsonl", "events.jsonl"},
      {data / "sub" / "prefs.sqlite3", "sub/prefs.sqlite3"},
      {data / "prefs.sqlite3.broken-1", "prefs.sqlite3.broken-1"},
      {data / "sub" / "..", "."},
      {tmp.Path() / "elsewhere" / "dangling", "sub/not-yet"},
      {tmp.Path() / "elsewhere" / "link-to-dangling", "sub/not-yet"},
      {tmp.Path() / "elsewhere" / "prefs.sqlite3", ""},
      {tmp.Path() / "elsewhere" / "plain", ""},
      {tmp.Path() / "data-events.jsonl", ""},
      {tmp.Path() / "elsewhere" / ".." / "data2" / "x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.string());
    EXPECT_EQ(DataFileAt(c.output, data), c.own);
  }
  // Relative to the current folder as well.
  const fs::path before = fs::current_path();
  fs::current_path(data / "sub");
  EXPECT_EQ(DataFileAt("../prefs.sqlite3", data), "prefs.sqlite3");
  EXPECT_EQ(DataFileAt("prefs.sqlite3", tmp.Path() / "data"), "sub/prefs.sqlite3");
  EXPECT_EQ(DataFileAt("../../elsewhere/plain", "../../data"), "");
  fs::current_path(before);
}

// Lines gather in memory and reach the file whole: a process killed at any moment leaves a
// file of complete lines, and each frame's lines are in the file once the frame ends.
TEST(EventFile, HoldsOnlyWholeLinesAtAnyMomentAndEachFrameOnceItEnds) {
  lb::test::TempDir tmp;
  const fs::path path = tmp.Path() / "ev.jsonl";
  auto sink = JsonLinesSink::Open(path);
  ASSERT_TRUE(sink);
  World world;
  world.SetEventSink(sink.get());
  auto wholeLines = [&] {
    const std::string text = ReadText(path);
    if (!text.empty() && text.back() != '\n') return -1;
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line); ++n)
      if (!nlohmann::json::accept(line)) return -1;
    return n;
  };
  int emitted = 0;
  for (int frame = 0; frame < 3; ++frame) {
    // Far more than a stdio buffer within one frame.
    for (int i = 0; i < 3000; ++i) {
      world.Emit("test", {{"padding", std::string(37 + i % 50, 'x')}, {"i", i}});
      ++emitted;
      if (i % 97 == 0) {
        ASSERT_GE(wholeLines(), 0) << "a partial line after event " << i;
      }
    }
    world.RunFrame(InputState{}, 1.0 / 30);
    EXPECT_EQ(wholeLines(), emitted);
  }
  world.SetEventSink(nullptr);
  EXPECT_TRUE(sink->Close());
  EXPECT_EQ(wholeLines(), emitted);
}

}  // namespace
