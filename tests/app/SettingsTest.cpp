// Settings files that cannot be used (too deep, too large, not JSON, not an object) are one
// error line and change nothing, wherever they sit; the files around them still apply. The
// window's size from the settings: numbers read without wrapping, and the size fitted to the
// display it opens on.
#include "app/Settings.h"
#include "backends/sdl/SdlWindow.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace lb;

namespace {

std::string Nested(int depth) {
  std::string s = "{\"window\":";
  for (int i = 0; i < depth; ++i) s += "{\"a\":";
  s += "1";
  s += std::string(std::size_t(depth), '}');
  return s + "}";
}

enum class Where { Assets, Data, Config };

struct BadSettings {
  const char* name;
  Where where;
  std::string text;
  const char* problem;  // part of the one error line
};

void PrintTo(const BadSettings& c, std::ostream* os) { *os << c.name; }

class DamagedSettings : public ::testing::TestWithParam<BadSettings> {};

TEST_P(DamagedSettings, AreOneErrorLineAndTheOtherFilesStillApply) {
  const BadSettings& c = GetParam();
  test::TempDir assets, data, config;
  // Each good file sets one key; the damaged one replaces the file at its place.
  std::ofstream(assets / "settings.json") << R"({"window": {"width": 600}, "extra": {"a": 1}})";
  std::ofstream(data / "settings.json") << R"({"window": {"height": 1000}})";
  std::ofstream(config / "c.json") << R"({"window": {"fullscreen": true}})";
  const std::filesystem::path damaged = c.where == Where::Assets ? assets / "settings.json"
                                        : c.where == Where::Data ? data / "settings.json"
                                                                 : config / "c.json";
  std::ofstream(damaged, std::ios::trunc) << c.text;

  test::LogCapture log;
  const app::Settings s = app::LoadSettings({assets.Path()}, data.Path(), config / "c.json");
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_EQ(log.Count(damaged.string()), 1);
  EXPECT_EQ(log.Count(c.problem), 1);
  EXPECT_EQ(s.windowWidth, c.where == Where::Assets ? 540 : 600);
  EXPECT_EQ(s.windowHeight, c.where == Where::Data ? 960 : 1000);
  EXPECT_EQ(s.fullscreen, c.where != Where::Config);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettings,
    ::testing::Values(BadSettings{"DeepConfig", Where::Config, Nested(100000), "nested deeper than 64 levels"},
                      BadSettings{"DeepInData", Where::Data, Nested(100000), "nested deeper than 64 levels"},
                      BadSettings{"DeepInAssets", Where::Assets, Nested(100000), "nested deeper than 64 levels"},
                      BadSettings{"JustTooDeep", Where::Config, Nested(64), "nested deeper than 64 levels"},
                      BadSettings{"TooLarge", Where::Data, "{\"pad\": \"" + std::string(std::size_t(1) << 20, 'x') + "\"}",
                                  "larger than 1048576 bytes"},
                      BadSettings{"Truncated", Where::Config, R"({"window": {"width": )", "not valid JSON"},
                      BadSettings{"NotAnObject", Where::Data, "[1, 2]", "not a JSON object"}),
    [](const ::testing::TestParamInfo<BadSettings>& info) { return std::string(info.param.name); });

TEST(Settings, NestingUpToTheLimitMergesKeyByKey) {
  nlohmann::json all = nlohmann::json::object();
  ASSERT_TRUE(app::MergeSettingsText(all, Nested(63), "a"));
  ASSERT_TRUE(app::MergeSettingsText(all, R"({"window": {"width": 700}})", "b"));
  EXPECT_EQ(all["window"]["width"], 700);
  EXPECT_TRUE(all["window"]["a"].is_object());
}

TEST(Settings, NumbersOutsideTheirRangeKeepTheDefault) {
  for (const char* width : {"3e9", "99999999999", "-99999999999", "1e300", "18446744073709551615"}) {
    test::LogCapture log;
    app::Settings s;
    ASSERT_TRUE(app::MergeSettingsText(s.all, std::string(R"({"window": {"width": )") + width + "}}", "t"));
    app::ReadSettingsKeys(s);
    EXPECT_EQ(s.windowWidth, 540) << width;
    EXPECT_TRUE(log.Contains("window.width is out of range")) << width;
  }
}

using namespace lb::app;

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
    std::ofstream(tmp / "c.json") << R"({"window": )" << c.window << "}";
    lb::test::LogCapture log;
    const Settings s = LoadSettings({}, {}, tmp / "c.json");
    EXPECT_EQ(s.windowWidth, c.width);
    EXPECT_EQ(s.windowHeight, c.height);
    EXPECT_EQ(log.Count("window.") > 0, c.logged);
    EXPECT_FALSE(s.configFailed);
  }
}

TEST(WindowSettings, AMissingOrBrokenConfigFileIsReported) {
  lb::test::TempDir tmp;
  std::ofstream(tmp / "broken.json") << "{\"window\": {";
  std::ofstream(tmp / "list.json") << "[1, 2]";
  lb::test::LogCapture log;
  for (const char* name : {"missing.json", "broken.json", "list.json"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(LoadSettings({}, {}, tmp / name).configFailed);
  }
  EXPECT_EQ(log.Count(LogLevel::Error), 3);
  EXPECT_FALSE(LoadSettings({}, {}, {}).configFailed);
}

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
