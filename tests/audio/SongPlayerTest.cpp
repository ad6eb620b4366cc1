// The menu layer's music: the song player with its stored selection and previews, the song
// list entries, and the simple player's resource clips and temporary mute.
#include "AudioFixture.h"

#include "audio/BackgroundMusicBrisko.h"
#include "audio/Brisko_SoundManager.h"
#include "audio/MusicItem.h"
#include "platform/AudioSource.h"
#include "platform/Presentation.h"

using namespace Marvolt;
using namespace lbtest;

namespace {

// Prefs belong to the fixture and survive MakeWorld, so a test plays a restart by calling
// MakeWorld and LoadPlayers again. Prefs that the players read while loading must be set before
// LoadPlayers.
class SongPlayerTest : public AudioFixture {
protected:
  // The base SetUp runs first because the asset and audio helpers come from it. "Music/GameOver"
  // must stay out of the resources, since the last test relies on that clip being absent.
  void SetUp() override {
    AudioFixture::SetUp();
    for (const char* f : {"songs/a.ogg", "songs/b.ogg", "songs/c.ogg"}) Asset(f);
    audio->resources = {"Music/BackgroundMusic", "Music/Sfx/ButtonClick"};
  }
  // The button refs are full paths from the scene root, so an entry works only as a child of an
  // object named "List", with the name built here.
  static nlohmann::json Entry(int id) {
    const std::string name = "Song" + std::to_string(id);
    return {{"name", name},
            {"components",
             {{{"type", "MusicItem"},
               {"musicID", id},
               {"SelectButton", {{"ref", "List/" + name + "/Choose"}}},
               {"UnlockButton", {{"ref", "List/" + name + "/Unlock"}}}}}},
            {"children",
             {{{"name", "Choose"}, {"children", {{{"name", "Label"}, {"components", {{{"type", "Text"}}}}}}}},
              {{"name", "Unlock"}}}}};
  }
  // The order of the clips defines the song ids: 0 is "a", 1 is "b" and 2 is "c". No frame is run
  // here, so a test that checks straight after this call sees what loading alone has done.
  void LoadPlayers() {
    nlohmann::json objects = {
        {{"name", "Songs"},
         {"components",
          {{{"type", "AudioSource"}, {"loop", true}},
           {{"type", "BackgroundMusicBrisko"},
            {"clips", {{{"asset", "songs/a.ogg"}}, {{"asset", "songs/b.ogg"}}, {{"asset", "songs/c.ogg"}}}}}}}},
        {{"name", "Menu"},
         {"components",
          {{{"type", "Brisko_SoundManager"},
            {"audioSourceMusic", {{"ref", "Menu/Music"}}},
            {"audioSourceSfx", {{"ref", "Menu/Sfx"}}}}}},
         {"children",
          {{{"name", "Music"}, {"components", {{{"type", "AudioSource"}}}}},
           {{"name", "Sfx"}, {"components", {{{"type", "AudioSource"}}}}}}}},
        {{"name", "List"}, {"children", {Entry(0), Entry(1), Entry(2)}}}};
    Load({{"objects", objects}});
  }
  // The cast is unchecked and holds only while the fixture's audio backend hands out FakeChannel
  // objects.
  FakeChannel& Channel(const std::string& path) {
    return *static_cast<FakeChannel*>(world->Find(path)->GetComponent<lb::AudioSource>()->channel());
  }
  MusicItem& Item(int id) { return *world->Find("List/Song" + std::to_string(id))->GetComponent<MusicItem>(); }
  // Returns null while the button is hidden, so tests use the pointer itself as the visibility
  // check.
  lb::GameObject* Choose(int id) { return world->Find("List/Song" + std::to_string(id) + "/Choose"); }
  std::string Label(int id) {
    auto* choose = world->Find("List/Song" + std::to_string(id))->transform()->Find("Choose/Label");
    return choose->gameObject()->GetComponent<lb::Text>()->text;
  }
  // Looked up on each call, so after MakeWorld it gives the player of the new world and not a
  // stale reference.
  BackgroundMusicBrisko& player() { return *BackgroundMusicBrisko::instance(); }
};

TEST_F(SongPlayerTest, AFirstStartPlaysSongZeroAndOnlyItMayBeChosen) {
  LoadPlayers();
  Frame();
  EXPECT_EQ(player().SelectedMusicID, 0);
  EXPECT_EQ(Channel("Songs").ClipName(), "a");
  EXPECT_TRUE(Channel("Songs").Audible());
  // The default of 0 differs from the expected 1, so this passes only if the first start really
  // stored the flag.
  EXPECT_EQ(prefs.GetInt("Unlockedhangersong0", 0), 1);
  EXPECT_TRUE(Choose(0));
  EXPECT_EQ(Label(0), "SELECTED");
  EXPECT_FALSE(Choose(1));  // hidden: absent flag
  EXPECT_FALSE(Choose(2));
  EXPECT_FALSE(world->Find("List/Song0/Unlock"));
  // A flag already stored (0: locked) is left alone.
  prefs.SetInt("Unlockedhangersong0", 0);
  MakeWorld();
  LoadPlayers();
  // With -1 as the default, a result of 0 proves that the key is still stored and was not raised
  // to 1 by the second load.
  EXPECT_EQ(prefs.GetInt("Unlockedhangersong0", -1), 0);
}

TEST_F(SongPlayerTest, ChoosingASongStoresLabelsAndPlaysItAndARestartPlaysIt) {
  // Song 0 needs no flag here because loading stores its own. With all three unlocked, each label
  // can be read.
  for (int id : {1, 2}) prefs.SetInt("Unlockedhangersong" + std::to_string(id), 1);
  LoadPlayers();
  Frame();
  Item(2).OnClickChoose();
  Frame();
  EXPECT_EQ(prefs.GetInt("Selectedsong", 0), 2);
  EXPECT_EQ(Label(2), "SELECTED");
  EXPECT_EQ(Label(0), "CHOOSE");
  EXPECT_EQ(Label(1), "CHOOSE");
  EXPECT_EQ(Channel("Songs").ClipName(), "c");
  EXPECT_TRUE(Channel("Songs").Audible());
  // Taken after the first choice, so a second click that restarted the song would raise the count.
  const int plays = Channel("Songs").plays;
  Item(2).OnClickChoose();  // already selected: nothing
  EXPECT_EQ(Channel("Songs").plays, plays);

  // No frame follows this load: the stored choice must be read and its song started during loading
  // itself.
  MakeWorld();
  LoadPlayers();
  EXPECT_EQ(player().SelectedMusicID, 2);
  EXPECT_EQ(Channel("Songs").ClipName(), "c");
  EXPECT_TRUE(Channel("Songs").playing);
}

TEST_F(SongPlayerTest, APreviewLeavesTheSelectionAndContinueGoesBackToItsStart) {
  prefs.SetInt("Selectedsong", 2);
  LoadPlayers();
  Frame();
  Item(1).OnClickPreview();
  EXPECT_EQ(Channel("Songs").ClipName(), "b");
  EXPECT_TRUE(Channel("Songs").playing);
  EXPECT_EQ(player().SelectedMusicID, 2);
  // Moves the playhead off zero, so that going back to the start can be told from carrying on at
  // the old position.
  Channel("Songs").position = 30.0;
  player().ContinueBackgroundMusic();
  EXPECT_EQ(Channel("Songs").ClipName(), "c");
  EXPECT_EQ(Channel("Songs").position, 0.0);
  EXPECT_TRUE(Channel("Songs").playing);
}

TEST_F(SongPlayerTest, AStoredSongOutsideTheListPlaysSongZeroAndAWrongIdIsRefused) {
  prefs.SetInt("Selectedsong", 7);
  // Must exist before LoadPlayers, because the message about the bad id is logged during loading.
  // With three clips the valid ids are 0 to 2.
  LogCapture log;
  LoadPlayers();
  EXPECT_EQ(player().SelectedMusicID, 0);
  EXPECT_TRUE(log.Contains("song 7"));
  EXPECT_EQ(Channel("Songs").ClipName(), "a");
  EXPECT_TRUE(Channel("Songs").Audible());
  player().PreviewMusic(-1);  // refused as well
  EXPECT_EQ(player().SelectedMusicID, 0);
}

TEST_F(SongPlayerTest, WithMusicDisabledSelectingLoadsWithoutPlaying) {
  LoadPlayers();
  // Song "a" already plays from loading, so the check below also shows that selecting another song
  // stops the old one.
  player().EnabledMusic = false;
  player().SelectMusic(1);
  EXPECT_EQ(Channel("Songs").ClipName(), "b");
  EXPECT_FALSE(Channel("Songs").playing);
  player().PreviewMusic(2);  // previews play whatever EnabledMusic says
  EXPECT_TRUE(Channel("Songs").playing);
}

TEST_F(SongPlayerTest, TemporaryMuteRestoresTheStoredMuteSettings) {
  LoadPlayers();
  Brisko_SoundManager& menu = *Brisko_SoundManager::Instance();
  // Only music is muted beforehand. The uneven start matters: a ContinueAudio that unmuted both
  // channels, or left both muted, would fail one of the last two checks.
  menu.MuteMusic(true);
  menu.MuteAudioTemp();
  EXPECT_TRUE(Channel("Menu/Music").mute);
  EXPECT_TRUE(Channel("Menu/Sfx").mute);
  // The temporary mute reaches the channels but not these flags, which is how ContinueAudio can
  // tell what to restore.
  EXPECT_TRUE(menu.mutedMusic());
  EXPECT_FALSE(menu.mutedSfx());
  menu.ContinueAudio();
  EXPECT_TRUE(Channel("Menu/Music").mute);
  EXPECT_FALSE(Channel("Menu/Sfx").mute);
}

TEST_F(SongPlayerTest, TheSimplePlayerLoadsMusicOnceAndEffectsEachTime) {
  LoadPlayers();
  Brisko_SoundManager& menu = *Brisko_SoundManager::Instance();
  menu.PlayMusic(Brisko_SoundManager::AudioFileType::BackgroundMusic);
  menu.PlayMusic(Brisko_SoundManager::AudioFileType::BackgroundMusic);
  // The second request for the same music must not start it again, while two equal effects below
  // count as two plays.
  EXPECT_EQ(Channel("Menu/Music").plays, 1);
  EXPECT_EQ(Channel("Menu/Music").ClipName(), "BackgroundMusic");
  menu.PlaySound(Brisko_SoundManager::AudioFileType::ButtonClick);
  menu.PlaySound(Brisko_SoundManager::AudioFileType::ButtonClick);
  EXPECT_EQ(Channel("Menu/Sfx").plays, 2);
  // No clip at "Music/GameOver" here: the channel is left without one and plays silence.
  menu.PlayMusic(Brisko_SoundManager::AudioFileType::GameOver);
  EXPECT_EQ(Channel("Menu/Music").clip, nullptr);
  EXPECT_FALSE(Channel("Menu/Music").playing);
  menu.MuteSfx(true);
  menu.PlaySound(Brisko_SoundManager::AudioFileType::ButtonClick);
  // The count stays at 2 because a muted effect is never started, rather than being played
  // silently.
  EXPECT_EQ(Channel("Menu/Sfx").plays, 2);
}

}  // namespace
