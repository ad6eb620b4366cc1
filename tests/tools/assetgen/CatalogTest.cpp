// The catalog is the contract with the game and the build: the files the game loads, the
// names --only accepts, the song index, and the build's list of outputs.
#include "Catalog.h"
#include "Song.h"
#include "SongBook.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

namespace lb::assetgen {
namespace {

// Checks the asset generator's tables against each other and against the files it really writes.
// CatalogFiles gathers the output paths of all clips plus the song index, and the first test
// compares that set with the build's own list. The song index tests parse SongIndexJson and walk
// it in step with SongBook by position, so both must keep the same order. GenerateTest runs
// Generate into a temporary folder of its own and looks at which files appear there.
std::set<std::string> CatalogFiles() {
  std::set<std::string> files{"audio/songs/songs.json"};
  // A path claimed by two clips makes insert return false in second, which fails the test but lets
  // the walk go on. The song index is already in the set, so a clip claiming its path counts as a
  // repeat too.
  for (const Clip& c : Catalog())
    for (const Output& o : c.outputs) EXPECT_TRUE(files.insert(o.path).second) << "twice: " << o.path;
  return files;
}

TEST(Catalog, HoldsEveryFileTheGameLoadsAndMatchesTheBuildList) {
  const std::set<std::string> files = CatalogFiles();
  for (const char* name : {"button", "coin", "gameOver", "tick", "rewarded", "unlock", "jump", "score"})
    EXPECT_TRUE(files.count("audio/sfx/" + std::string(name) + ".ogg")) << name;
  for (const char* res : {"Music/BackgroundMusic", "Music/GameOver", "Music/Sfx/ButtonClick"})
    EXPECT_TRUE(files.count("resources/" + std::string(res) + ".ogg")) << res;
  for (const SongDef& s : SongBook()) EXPECT_TRUE(files.count("audio/songs/" + s.id + ".ogg")) << s.id;

  std::set<std::string> built;
  // The build passes its outputs as one string split at '|': "a.ogg|b.ogg" gives two entries. Both
  // sides are sets, so the order of the list does not matter.
  std::stringstream list(LB_ASSET_FILES);
  for (std::string f; std::getline(list, f, '|');) built.insert(f);
  EXPECT_EQ(built, files) << "tools/assetgen/CMakeLists.txt lists other files than Catalog()";
}

TEST(Catalog, OnlyAcceptsNamesPathsAndResourceAliases) {
  const auto clips = Catalog();
  // Collects every hit rather than the first, so comparing with a one-name vector also proves that
  // no second clip answers to the query.
  auto find = [&](const std::string& name) {
    std::vector<std::string> hits;
    for (const Clip& c : clips)
      if (Matches(c, name)) hits.push_back(c.name);
    return hits;
  };
  struct Case {
    const char* query;
    const char* clip;
  };
  // A clip answers to its own name, to its output path with or without the extension, and to a
  // resource path without the leading folder. The resource path need not resemble the clip's name,
  // as neon-run shows.
  const Case cases[] = {{"coin", "coin"},
                        {"audio/sfx/coin.ogg", "coin"},
                        {"audio/sfx/coin", "coin"},
                        {"Music/BackgroundMusic", "neon-run"},
                        {"Music/Sfx/ButtonClick", "button"},
                        {"Music/GameOver", "Music/GameOver"}};
  for (const Case& c : cases) EXPECT_EQ(find(c.query), std::vector<std::string>{c.clip}) << c.query;
  // Matching is case-sensitive.
  EXPECT_TRUE(find("Coin").empty());
  EXPECT_TRUE(find("").empty());
}

TEST(Catalog, SongIndexListsEverySongWithItsFacts) {
  const auto index = nlohmann::json::parse(SongIndexJson());
  const auto songs = SongBook();
  // Has to stop the test on a mismatch, because the loop indexes the parsed array by the song
  // count and a const JSON array does not check its bounds.
  ASSERT_EQ(index.at("songs").size(), songs.size());
  for (size_t i = 0; i < songs.size(); ++i) {
    const auto& e = index["songs"][i];
    // The id is the position in SongBook, so putting a song anywhere but at the end renumbers
    // those after it.
    EXPECT_EQ(e.at("id"), int(i));
    EXPECT_EQ(e.at("file"), songs[i].id + ".ogg");
    EXPECT_EQ(e.at("title"), songs[i].title);
    EXPECT_EQ(e.at("bpm"), songs[i].bpm);
    EXPECT_EQ(e.at("key"), songs[i].keyName);
    EXPECT_GE(e.at("seconds").get<double>(), 60.0);
  }
}

TEST(Catalog, SongIndexCarriesTheBeatGridAndTheSections) {
  const auto index = nlohmann::json::parse(SongIndexJson());
  const auto songs = SongBook();
  for (size_t i = 0; i < songs.size(); ++i) {
    SCOPED_TRACE(songs[i].id);
    const auto& e = index["songs"][i];
    // Four beats of 60 / bpm seconds each; at 120 bpm a bar lasts 2 s.
    const double bar = 240.0 / songs[i].bpm;
    EXPECT_DOUBLE_EQ(e.at("downbeat").get<double>(), 0.0);
    const auto& sections = e.at("sections");
    ASSERT_EQ(sections.size(), songs[i].sections.size());
    // Sections follow one another bar for bar from the first downbeat, and the song holds
    // both quiet parts and full ones, or the course could not tell them apart.
    double expect = 0.0, lowest = 1.0, highest = 0.0;
    for (size_t k = 0; k < sections.size(); ++k) {
      // A section starts where the bars before it end: at 120 bpm, four bars in front of it put
      // its start at 8 s.
      EXPECT_NEAR(sections[k].at("start").get<double>(), expect, 1e-5);
      EXPECT_EQ(sections[k].at("bars"), songs[i].sections[k].bars);
      const double intensity = sections[k].at("intensity").get<double>();
      lowest = std::min(lowest, intensity);
      highest = std::max(highest, intensity);
      expect += songs[i].sections[k].bars * bar;
    }
    EXPECT_LT(lowest, 0.5);
    EXPECT_DOUBLE_EQ(highest, 1.0);
    // The sections, then a tail of a whole bar: the loop stays on the grid.
    EXPECT_NEAR(expect + bar, e.at("seconds").get<double>(), 0.01);
  }
}

TEST(Catalog, SectionIntensityFollowsTheDrumsAndBass) {
  struct Case {
    Section section;
    double intensity;
  };
  // Designated initialisers leave the unnamed parts at their defaults and must follow the order in
  // which Section declares its fields.
  const Case cases[] = {
      {{.pad = true}, 0.0},
      {{.hats = true, .bass = true, .roll = true}, 0.3},
      {{.kick = true, .hats = true}, 0.5},
      {{.kick = true, .clap = true, .bass = true}, 1.0},
      {{.kick = true, .bass = true, .fadeOut = true}, 0.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(SectionIntensity(c.section), c.intensity);
}

class GenerateTest : public testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart, and the test name does the
    // same for tests within one process.
    dir_ = std::filesystem::temp_directory_path() / ("lb_assetgen_gen_" + std::to_string(::getpid()) + "_" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left. The folder is not created
    // here, so Generate has to make it.
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(GenerateTest, OneItemWritesAllOfItsFilesAndNothingElse) {
  ASSERT_TRUE(Generate(dir_, "Music/Sfx/ButtonClick"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "audio/sfx/button.ogg"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "resources/Music/Sfx/ButtonClick.ogg"));
  // Both files come from the same clip; only their sizes are compared, not their bytes.
  EXPECT_EQ(std::filesystem::file_size(dir_ / "audio/sfx/button.ogg"),
            std::filesystem::file_size(dir_ / "resources/Music/Sfx/ButtonClick.ogg"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "audio/songs"));

  // The index is asked for by a name of its own. This has to follow the check above, since it
  // creates the songs folder in the same place.
  ASSERT_TRUE(Generate(dir_, kSongIndexName));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "audio/songs/songs.json"));
}

TEST_F(GenerateTest, UnknownNameFailsAndWritesNothing) {
  EXPECT_FALSE(Generate(dir_, "fanfare"));
  // SetUp leaves the folder absent, so its absence now shows that the name was refused before
  // anything was created.
  EXPECT_FALSE(std::filesystem::exists(dir_));
}

}  // namespace
}  // namespace lb::assetgen
