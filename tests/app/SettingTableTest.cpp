// The table of settings: its defaults are what the shipped settings file says and what its own
// rows accept, a bad value of each kind is one warning and its default, a checked document
// reads back without another word, and the settings page (docs/settings.md) lists the table as
// it prints.
#include "app/Settings.h"
#include "platform/SettingTable.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace lb;

namespace {

nlohmann::json::json_pointer Pointer(std::string_view key) {
  std::string path(key);
  for (char& c : path)
    if (c == '.') c = '/';
  return nlohmann::json::json_pointer(path.insert(0, 1, '/'));
}

/// Every key of `doc` down to its leaves, dotted.
void Leaves(const nlohmann::json& doc, const std::string& prefix, std::vector<std::string>& out) {
  for (const auto& [name, value] : doc.items()) {
    const std::string key = prefix.empty() ? name : prefix + "." + name;
    if (value.is_object()) Leaves(value, key, out);
    else out.push_back(key);
  }
}

TEST(SettingTable, EachDefaultIsAcceptedByItsOwnRow) {
  nlohmann::json all = nlohmann::json::object();
  for (const SettingRow& row : SettingRows())
    if (row.fallback != "null") all[Pointer(row.key)] = nlohmann::json::parse(row.fallback);
  const nlohmann::json before = all;
  test::LogCapture log;
  CheckSettings(all);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
  EXPECT_EQ(all, before);
}

TEST(SettingTable, TheShippedSettingsFileHoldsTheTablesDefaultsAndNoOtherKey) {
  std::ifstream in(std::filesystem::path(LB_ASSET_DIR) / "settings.json");
  const nlohmann::json shipped = nlohmann::json::parse(in);
  std::vector<std::string> keys;
  Leaves(shipped, "", keys);
  ASSERT_FALSE(keys.empty());
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    bool known = false;
    for (const SettingRow& row : SettingRows()) known = known || row.key == key;
    ASSERT_TRUE(known) << "a key of assets/settings.json has no row in the settings table";
    EXPECT_EQ(shipped[Pointer(key)], nlohmann::json::parse(SettingRowOf(key).fallback));
  }
}

TEST(SettingTable, ABadValueOfEachKindIsOneWarningAndItsDefault) {
  struct BadValue {
    const char* key;
    nlohmann::json bad;
  };
  const BadValue cases[] = {
      {"window.fullscreen", 1},                  // a flag given as a number
      {"window.width", 16385},                   // past its range
      {"window.renderScale", "half"},            // a number given as text
      {"http.maxRedirects", -1},                 // below its range
      {"ads.placements.default", ""},            // a name left empty
      {"leaderboard.baseUrl", "ftp://example"},  // not http or https
      {"leaderboard.baseUrl", "http:///"},       // no server named
      {"platform", "windows"},                   // not one of the choices
      {"links.share", nlohmann::json::array()},  // text given as a list
  };
  for (const BadValue& c : cases) {
    SCOPED_TRACE(c.key);
    nlohmann::json all = nlohmann::json::object();
    all[Pointer(c.key)] = c.bad;
    test::LogCapture log;
    CheckSettings(all);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(c.key));
    EXPECT_EQ(GivenSetting(all, c.key), std::nullopt);
    EXPECT_EQ(Setting(all, c.key), nlohmann::json::parse(SettingRowOf(c.key).fallback));
    // Checked once: reading and checking again say nothing more.
    CheckSettings(all);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  }
}

TEST(SettingTable, ALevelThatIsNotAnObjectIsOneWarningForAllItsKeys) {
  nlohmann::json all = {{"appInfo", 3}, {"window", {{"width", 700}}}};
  test::LogCapture log;
  CheckSettings(all);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("appInfo must be an object"));
  EXPECT_EQ(SettingText(all, "appInfo.version"), "1.0");
  EXPECT_EQ(SettingWhole(all, "window.width"), 700);
}

TEST(SettingTable, AGivenValueIsToldFromAnAbsentOne) {
  nlohmann::json all = {{"leaderboard", {{"region", ""}}}, {"window", {{"width", 600.7}}}};
  CheckSettings(all);
  EXPECT_EQ(GivenSetting(all, "leaderboard.region"), nlohmann::json(""));
  EXPECT_EQ(GivenSetting(all, "appInfo.APP_NAME"), std::nullopt);
  EXPECT_EQ(SettingWhole(all, "window.width"), 600);
  EXPECT_EQ(SettingText(nlohmann::json(), "promoVideo.url"), "https://example.com/promo/videoFile.mp4");
}

TEST(SettingTable, TheSettingsPageListsTheTableAsItPrints) {
  const std::string begin = "<!-- settings table:";
  const std::string end = "<!-- end of the settings table -->";
  const std::filesystem::path settingsPage = std::filesystem::path(LB_SOURCE_DIR) / "docs" / "settings.md";
  std::vector<std::filesystem::path> pages = {std::filesystem::path(LB_SOURCE_DIR) / "README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(LB_SOURCE_DIR) / "docs"))
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  std::vector<std::filesystem::path> found;
  for (const auto& page : pages) {
    std::ifstream in(page);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    const std::size_t at = s.find(begin);
    if (at == std::string::npos) continue;
    found.push_back(page);
    const std::size_t from = s.find('\n', at) + 1;
    const std::size_t to = s.find(end, from);
    ASSERT_NE(to, std::string::npos) << page;
    EXPECT_EQ(s.substr(from, to - from), SettingsMarkdown())
        << page << ": run `lanebeat --help-settings` and put its output between the two comments";
  }
  // One copy, on the settings page: a second one elsewhere would drift unseen by readers.
  EXPECT_EQ(found, std::vector<std::filesystem::path>{settingsPage})
      << "the settings table belongs in docs/settings.md alone";
}

}  // namespace
