// The song the player chose, in the real game scene and by presses at its real buttons: it is
// the music at start, after a restart, a scene reload and a relaunch; a locked song is bought
// for its price from its unlock button and then chosen; the music switch stays off through a
// reload while a preview is still heard.
#include "AudioFixture.h"

#include "audio/SoundManager.h"
#include "course/PlayerController.h"
#include "economy/CoinManager.h"
#include "game/GameManager.h"
#include "platform/Presentation.h"
#include "support/ScreenPress.h"
#include "ui/PopupManager.h"

using namespace Marvolt;
using namespace lbtest;

namespace {

class SongChoice : public AudioFixture {
protected:
  void SetUp() override {
    AudioFixture::SetUp();
    GameManager::isRestart = false;
    GameManager::SetGameCount(0);
    for (const char* song : {"neon-run", "sunset-lanes", "pulse-drive"})
      Asset(std::string("audio/songs/") + song + ".ogg");
    for (const char* sfx : {"button", "unlock", "gameOver", "tick", "jump", "coin"})
      Asset(std::string("audio/sfx/") + sfx + ".ogg");
    moreAssetRoots = {LB_ASSET_DIR};
    MakeWorld();
  }
  void Launch() {
    ASSERT_TRUE(world->LoadSceneNow("GameScene"));
    Frame();
  }
  void Relaunch() {
    MakeWorld();
    Launch();
  }
  void Press(const std::string& path) {
    SCOPED_TRACE(path);
    lb::test::Press(*world, input, world->Find(path), [this] { Frame(); });
    Frame(20);  // what it opened or closed has finished moving
  }
  /// A path under the open songs popup.
  std::string Songs(const std::string& rest) {
    lb::Transform* popups = PopupManager::Instance()->transform();
    EXPECT_GT(popups->childCount(), 0) << "no popup open";
    return popups->childCount() ? "Popups/" + popups->GetChild(0)->gameObject()->name() + "/Panel/" + rest : rest;
  }
  bool Shown(const std::string& path) {
    lb::GameObject* o = world->Find(path);
    return o && o->activeInHierarchy();
  }
  FakeChannel& Music() { return *static_cast<FakeChannel*>(SoundManager::Instance()->bgmSource->channel()); }
  /// The songs started on the music channel, in order.
  std::vector<std::string> MusicPlays() const {
    std::vector<std::string> names;
    for (const auto& e : events.Named("sound"))
      if (e["channel"] == "music" && e["action"] == "play") names.push_back(e["name"]);
    return names;
  }
  GameManager& gm() { return *GameManager::Instance(); }
};

TEST_F(SongChoice, TheStoredSongIsTheMusicAtStartAfterARestartAReloadAndARelaunch) {
  prefs.SetInt("Selectedsong", 2);
  prefs.SetInt("Unlockedhangersong2", 1);
  Launch();
  EXPECT_EQ(Music().ClipName(), "pulse-drive");
  EXPECT_TRUE(Music().Audible());
  EXPECT_EQ(MusicPlays().back(), "pulse-drive");

  // A run lost and restarted from the game-over screen.
  lb::test::TapAt(input, glm::vec2(world->ScreenSize()) * 0.5f, [this] { Frame(); });
  ASSERT_EQ(gm().gameState(), GameState::Playing);
  gm().playerController->Die();
  Frame(45);
  Press("Canvas/RestartBtn");
  ASSERT_EQ(gm().gameState(), GameState::Prepare);
  EXPECT_EQ(Music().ClipName(), "pulse-drive");

  world->LoadScene("GameScene");
  Frame(2);
  EXPECT_EQ(Music().ClipName(), "pulse-drive");
  EXPECT_TRUE(Music().Audible());

  events.lines.clear();
  Relaunch();
  EXPECT_EQ(Music().ClipName(), "pulse-drive");
  for (const std::string& name : MusicPlays()) EXPECT_EQ(name, "pulse-drive");
}

TEST_F(SongChoice, AStoredSongOutsideTheListPlaysTheFirstSongWithALogLine) {
  prefs.SetInt("Selectedsong", 9);
  LogCapture log;
  Launch();
  EXPECT_EQ(Music().ClipName(), "neon-run");
  EXPECT_TRUE(Music().Audible());
  EXPECT_TRUE(log.Contains("stored song 9"));
  EXPECT_EQ(prefs.GetInt("Selectedsong", 0), 9);  // the store keeps what it holds
}

TEST_F(SongChoice, ALockedSongShowsItsPriceIsBoughtWithEnoughCoinsAndIsThenChosen) {
  prefs.SetInt("KORVA_COINS", 300);
  Launch();
  Press("Canvas/MenuButtons/SongsBtn");
  for (int id : {1, 2}) {
    const std::string song = Songs("Song" + std::to_string(id));
    EXPECT_TRUE(Shown(song + "/Unlock")) << id;
    EXPECT_TRUE(Shown(song + "/Unlock/Icon")) << id;
    EXPECT_FALSE(Shown(song + "/Choose")) << id;
  }
  EXPECT_EQ(world->Find(Songs("Song1/Unlock/Price"))->GetComponent<lb::Text>()->text, "250");
  EXPECT_EQ(world->Find(Songs("Song2/Unlock/Price"))->GetComponent<lb::Text>()->text, "500");
  EXPECT_TRUE(Shown(Songs("Song0/Choose")));

  Press(Songs("Song2/Unlock"));  // 500 is more than the 300 held: nothing is bought
  EXPECT_EQ(CoinManager::Instance()->Coins(), 300);
  EXPECT_FALSE(prefs.HasKey("Unlockedhangersong2"));
  EXPECT_TRUE(Shown(Songs("Song2/Unlock")));

  Press(Songs("Song1/Unlock"));
  EXPECT_EQ(CoinManager::Instance()->Coins(), 50);
  EXPECT_EQ(prefs.GetInt("KORVA_COINS", 0), 50);
  EXPECT_EQ(prefs.GetInt("Unlockedhangersong1", 0), 1);
  EXPECT_FALSE(Shown(Songs("Song1/Unlock")));
  ASSERT_TRUE(Shown(Songs("Song1/Choose")));
  Press(Songs("Song1/Choose"));
  EXPECT_EQ(prefs.GetInt("Selectedsong", 0), 1);
  EXPECT_EQ(Music().ClipName(), "sunset-lanes");
  EXPECT_EQ(world->Find(Songs("Song1/Choose/Label"))->GetComponent<lb::Text>()->text, "SELECTED");
  Press(Songs("CloseBtn"));
  EXPECT_EQ(PopupManager::Instance()->transform()->childCount(), 0);
  Relaunch();
  EXPECT_EQ(Music().ClipName(), "sunset-lanes");
}

TEST_F(SongChoice, MusicSwitchedOffStaysSilentThroughAReloadWhileAPreviewIsHeard) {
  Launch();
  Press("Canvas/MenuButtons/SettingsBtn");
  Press("Canvas/SettingsUI/Panel/MusicOnBtn");
  EXPECT_EQ(prefs.GetInt("MusicPreference", 1), 0);
  EXPECT_FALSE(Music().Audible());
  Press("Canvas/SettingsUI/Panel/CloseBtn");

  world->LoadScene("GameScene");
  Frame(2);
  EXPECT_FALSE(Music().Audible());
  Relaunch();
  EXPECT_FALSE(Music().Audible());

  Press("Canvas/MenuButtons/SongsBtn");
  Press(Songs("Song0/Preview"));
  EXPECT_TRUE(Music().Audible());
  EXPECT_EQ(prefs.GetInt("MusicPreference", 1), 0);
}

}  // namespace
