// The window's size from the settings: numbers read without wrapping, and the size fitted to
// the display it opens on.
#include "app/Settings.h"
#include "backends/sdl/SdlWindow.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace lb;
using namespace lb::app;

namespace {

// Each key is judged by itself: in the third row the width falls back to 540 while the height of
// 800 is kept. A number with a fraction part of zero, such as 600.0, counts as a whole size.
TEST(WindowSettings, SizesOutsideWhatADisplayCanShowKeepTheDefaultWithALogLine) {
  struct Case {
    const char* window;  // the "window" object of a --config file
    int width, height;
    bool logged;
  };
  const Case cases[] = {
      {R"({"width": 720, "height": 1280})", 720, 1280, false},
      {R"({"width": 600.0, "height": 1000})", 600, 1000, false},
      {R"({"width": 99999999999, "height": 800})", 540, 800, true},   // wrapped to 1215752191
      {R"({"width": 3e9, "height": 3e9})", 540, 960, true},           // read as a negative size
      {R"({"width": 16000, "height": 16000})", 16000, 16000, false},  // fitted to the display later
      {R"({"width": 16385, "height": 960})", 540, 960, true},         // past SDL's limit
      {R"({"width": -540, "height": 1e30})", 540, 960, true},
      {R"({"width": "wide", "height": null})", 540, 960, true},
  };
  lb::test::TempDir tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    // Every round rewrites the same file; opening truncates it, and the temporary stream closes at
    // the semicolon, before the load.
    std::ofstream(tmp / "c.json") << R"({"window": )" << c.window << "}";
    lb::test::LogCapture log;
    // With no asset folders and no data folder, whatever differs from the defaults comes from this
    // config file.
    const Settings s = LoadSettings({}, {}, tmp / "c.json");
    EXPECT_EQ(s.windowWidth, c.width);
    EXPECT_EQ(s.windowHeight, c.height);
    EXPECT_EQ(log.Count("window.") > 0, c.logged);
    // A refused value is not a failed file: the loader falls back and the game may still start.
    EXPECT_FALSE(s.configFailed);
  }
}

TEST(WindowSettings, AMissingOrBrokenConfigFileIsReported) {
  lb::test::TempDir tmp;
  std::ofstream(tmp / "broken.json") << "{\"window\": {";
  std::ofstream(tmp / "list.json") << "[1, 2]";
  // One capture spans all three loads, so the total of 3 below stands for one error line per file.
  lb::test::LogCapture log;
  for (const char* name : {"missing.json", "broken.json", "list.json"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(LoadSettings({}, {}, tmp / name).configFailed);
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
  // Naming no config file is not the same as naming a missing one, and must not count as a
  // failure.
  EXPECT_FALSE(LoadSettings({}, {}, {}).configFailed);
}

// One factor scales both sides, set by the tighter one, and fractions are dropped: 540x1920 on
// 1920x1050 scales by 1050/1920, giving 295.3, so 295 by 1050. A size that already fits is not
// enlarged. Neither side goes below 1, which covers both 16384x1, whose height would scale to 0,
// and the zero and negative input.
TEST(WindowFit, ASizeLargerThanTheDisplayShrinksKeepingItsShape) {
  struct Case {
    glm::ivec2 wanted, usable, fitted;
  };
  const Case cases[] = {
      {{540, 960}, {1920, 1050}, {540, 960}},
      {{1920, 1050}, {1920, 1050}, {1920, 1050}},
      {{540, 1920}, {1920, 1050}, {295, 1050}},
      {{16000, 16000}, {1920, 1050}, {1050, 1050}},
      {{4000, 1000}, {1920, 1050}, {1920, 480}},
      {{16384, 1}, {800, 600}, {800, 1}},
      {{0, -5}, {800, 600}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wanted.x << "x" << c.wanted.y);
    const glm::ivec2 got = FitWindowSize(c.wanted, c.usable);
    EXPECT_EQ(got, c.fitted);
    EXPECT_LE(got.x, c.usable.x);
    EXPECT_LE(got.y, c.usable.y);
  }
}

}  // namespace
