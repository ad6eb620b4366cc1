// Settings files that cannot be used (too deep, too large, not JSON, not an object) are one
// error line and change nothing, wherever they sit; the files around them still apply. One named
// by --config marks the settings as failed, which ends the game with exit 1.
#include "app/Settings.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace lb;

namespace {

// Builds the text iteratively, so a depth of 100000 costs no call stack here. The outer object
// counts as a level too: depth 63 gives 64 nested objects, which the loader still takes, and depth
// 64 gives 65, one past the limit.
std::string NestedConfig(int depth) {
  std::string s = "{\"window\":";
  for (int i = 0; i < depth; ++i) s += "{\"a\":";
  s += "1";
  s += std::string(std::size_t(depth), '}');
  return s + "}";
}

enum class Where { Assets, Data, Config };

// One damaged file: its text replaces the good file at the place given by where, and name becomes
// the test's name, so it must be unique and made of letters and digits.
struct BadSettings {
  const char* name;
  Where where;
  std::string text;
  const char* problem;  // part of the one error line
};

// gtest finds this by argument-dependent lookup when it prints a parameter; without it the struct
// would be shown as raw bytes.
void PrintTo(const BadSettings& c, std::ostream* os) { *os << c.name; }

class DamagedSettings : public ::testing::TestWithParam<BadSettings> {};

TEST_P(DamagedSettings, AreOneErrorLineAndTheOtherFilesStillApply) {
  const BadSettings& c = GetParam();
  test::TempDir assets, data, config;
  // Each good file sets one key; the damaged one replaces the file at its place.
  std::ofstream(assets / "settings.json") << R"({"window": {"width": 600}, "extra": {"a": 1}})";
  std::ofstream(data / "settings.json") << R"({"window": {"height": 1000}})";
  std::ofstream(config / "c.json") << R"({"window": {"fullscreen": true}})";
  // The same path is used for the overwrite and for the log check, so the error has to name the
  // file that was damaged.
  const std::filesystem::path damaged = c.where == Where::Assets ? assets / "settings.json"
                                        : c.where == Where::Data ? data / "settings.json"
                                                                 : config / "c.json";
  // The stream is a temporary, closed at the semicolon, so the text is on disk before LoadSettings
  // reads it.
  std::ofstream(damaged, std::ios::trunc) << c.text;

  test::LogCapture log;
  const app::Settings s = app::LoadSettings({assets.Path()}, data.Path(), config / "c.json");
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_EQ(log.Count(damaged.string()), 1);
  EXPECT_EQ(log.Count(c.problem), 1);
  // The defaults 540, 960 and false show through just where the damaged file would have set the
  // key. With Where::Data damaged, the result is width 600 from the assets, height 960 by default
  // and fullscreen true from the config.
  EXPECT_EQ(s.windowWidth, c.where == Where::Assets ? 540 : 600);
  EXPECT_EQ(s.windowHeight, c.where == Where::Data ? 960 : 1000);
  EXPECT_EQ(s.fullscreen, c.where != Where::Config);
  // A file named on the command line that cannot be used ends the game before it runs.
  EXPECT_EQ(s.configFailed, c.where == Where::Config);
}

// TooLarge is valid JSON of 1048587 bytes, 11 more than the limit because of the wrapping around
// its 1048576 x's, so its size alone is what gets it refused.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSettings,
    ::testing::Values(BadSettings{"DeepConfig", Where::Config, NestedConfig(100000), "nested deeper than 64 levels"},
                      BadSettings{"DeepInData", Where::Data, NestedConfig(100000), "nested deeper than 64 levels"},
                      BadSettings{"DeepInAssets", Where::Assets, NestedConfig(100000), "nested deeper than 64 levels"},
                      BadSettings{"JustTooDeep", Where::Config, NestedConfig(64), "nested deeper than 64 levels"},
                      BadSettings{"TooLarge", Where::Data,
                                  "{\"pad\": \"" + std::string(std::size_t(1) << 20, 'x') + "\"}",
                                  "larger than 1048576 bytes"},
                      BadSettings{"Truncated", Where::Config, R"({"window": {"width": )", "not valid JSON"},
                      BadSettings{"NotAnObject", Where::Data, "[1, 2]", "not a JSON object"}),
    [](const ::testing::TestParamInfo<BadSettings>& test) { return std::string(test.param.name); });

// The second merge must add width beside the nested "a"; replacing the whole window object would
// lose the first text's key.
TEST(Settings, NestingUpToTheLimitMergesKeyByKey) {
  nlohmann::json all = nlohmann::json::object();
  ASSERT_TRUE(app::MergeSettingsText(all, NestedConfig(63), "a"));
  ASSERT_TRUE(app::MergeSettingsText(all, R"({"window": {"width": 700}})", "b"));
  EXPECT_EQ(all["window"]["width"], 700);
  EXPECT_TRUE(all["window"]["a"].is_object());
}

// Merging accepts these since they are valid JSON; the range is judged later, in ReadSettingsKeys.
// The last value is the largest unsigned 64-bit number, which a plain narrowing to int would turn
// into -1.
TEST(Settings, NumbersOutsideTheirRangeKeepTheDefault) {
  for (const char* width : {"3e9", "99999999999", "-99999999999", "1e300", "18446744073709551615"}) {
    test::LogCapture log;
    app::Settings s;
    ASSERT_TRUE(app::MergeSettingsText(s.all, std::string(R"({"window": {"width": )") + width + "}}", "t"));
    app::ReadSettingsKeys(s);
    EXPECT_EQ(s.windowWidth, 540) << width;
    EXPECT_TRUE(log.Contains("window.width")) << width;
  }
}

// Both ends, 0.25 and 1, are accepted. An accepted 1 and a refused 1.5 both end as 1.0, so the log
// check is what tells them apart. The values are spliced in as raw JSON, which is why "half"
// carries its own quotes.
TEST(Settings, RenderScaleTakesOnlyAShareFromAQuarterToWhole) {
  const struct {
    const char* value;
    double expected;
    bool warns;
  } cases[] = {{"0.5", 0.5, false}, {"0.25", 0.25, false}, {"1", 1.0, false},      {"0.2", 1.0, true},
               {"1.5", 1.0, true},  {"-1", 1.0, true},     {"\"half\"", 1.0, true}};
  for (const auto& c : cases) {
    test::LogCapture log;
    app::Settings s;
    ASSERT_TRUE(app::MergeSettingsText(s.all, std::string(R"({"window": {"renderScale": )") + c.value + "}}", "t"));
    app::ReadSettingsKeys(s);
    EXPECT_EQ(s.renderScale, c.expected) << c.value;
    EXPECT_EQ(log.Contains("window.renderScale"), c.warns) << c.value;
  }
}

}  // namespace
