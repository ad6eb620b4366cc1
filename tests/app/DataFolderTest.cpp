// Where the data folder is when --data-dir is not given (the XDG base directory rules, never the
// current folder), and the lock that keeps a second game off a folder.
#include "app/DataFolder.h"
#include "app/GameWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "support/TempDir.h"

namespace {

using lb::app::ChooseDataFolder;
using lb::app::DataFolderEnv;
using lb::app::DataFolderLock;

TEST(DataFolder, ChosenByOptionThenXdgThenHomeThenThePasswordEntry) {
  struct Case {
    const char* name;
    std::string option;
    std::map<std::string, std::string> env;
    std::string passwordHome;
    std::string expected;  // empty: no folder at all
  } const cases[] = {
      {"Option", "rel/dir", {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/p", "rel/dir"},
      {"Xdg", "", {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/p", "/x/lanebeat"},
      {"RelativeXdgIsIgnored", "", {{"XDG_DATA_HOME", "x"}, {"HOME", "/h"}}, "/p", "/h/.local/share/lanebeat"},
      {"EmptyXdg", "", {{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/p", "/h/.local/share/lanebeat"},
      {"Home", "", {{"HOME", "/h"}}, "/p", "/h/.local/share/lanebeat"},
      {"NoHomeUsesThePasswordEntry", "", {}, "/p", "/p/.local/share/lanebeat"},
      {"EmptyHome", "", {{"HOME", ""}}, "/p", "/p/.local/share/lanebeat"},
      {"RelativeHome", "", {{"HOME", "h"}}, "/p", "/p/.local/share/lanebeat"},
      {"NothingAtAll", "", {}, "", ""},
      {"RelativePasswordHome", "", {}, "p", ""},
  };
  for (const Case& c : cases) {
    DataFolderEnv env;
    env.getenv = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    env.passwordHome = [&] { return c.passwordHome; };
    EXPECT_EQ(ChooseDataFolder(c.option, env).string(), c.expected) << c.name;
  }
}

TEST(DataFolder, OneLockHolderAtATime) {
  lb::test::TempDir dir;
  auto first = std::make_unique<DataFolderLock>(dir.Path());
  EXPECT_EQ(first->state(), DataFolderLock::State::Held);
  // A second open of the lock file conflicts like another process would.
  DataFolderLock second(dir.Path());
  EXPECT_EQ(second.state(), DataFolderLock::State::HeldElsewhere);
  EXPECT_FALSE(second.Hold());
  first.reset();
  EXPECT_TRUE(second.Hold());
  EXPECT_EQ(second.state(), DataFolderLock::State::Held);
}

TEST(DataFolder, ALockThatCannotBeMadeIsNotHeld) {
  lb::test::TempDir dir;
  // Not a folder: even root cannot make the lock file in it.
  std::ofstream(dir / "file") << "x";
  DataFolderLock lock(dir / "file");
  EXPECT_EQ(lock.state(), DataFolderLock::State::NotWritable);
  EXPECT_FALSE(lock.Hold());
  EXPECT_FALSE(lock.reason().empty());
}

}  // namespace

// An installed game finds its assets beside itself (bin/ -> share/lanebeat/assets); a program in
// the build tree, with nothing there, keeps the build's folders.
TEST(InstalledAssets, FoundBesideTheProgramOnlyWhenTheSceneIsThere) {
  lb::test::TempDir root;
  const std::filesystem::path program = root / "usr/bin/lanebeat";
  EXPECT_FALSE(lb::app::InstalledAssetDir(program)) << "an empty tree is not an install";
  std::filesystem::create_directories(root / "usr/share/lanebeat/assets/scenes");
  EXPECT_FALSE(lb::app::InstalledAssetDir(program)) << "a folder without the game's scene is not an install";
  std::ofstream(root / "usr/share/lanebeat/assets/scenes/GameScene.json") << "{}";
  auto found = lb::app::InstalledAssetDir(program);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, root / "usr/share/lanebeat/assets");
}
