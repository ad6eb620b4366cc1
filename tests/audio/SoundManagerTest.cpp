// The sound manager on the fake audio service: the overlap limit and its volumes, channels,
// the music states, the two switches with their events, and the sampling routine.
#include "AudioFixture.h"

#include "audio/SoundManager.h"
#include "platform/AudioSource.h"

#include <algorithm>

using namespace Marvolt;
using namespace lbtest;

namespace {

// Checks the sound manager by sending it requests and reading what reached the fake channels, the
// preference store and the recorded events. The scene has one "Sound" object with a child for each
// channel, and tests change it through LoadManager's arguments. Preferences and clip lengths go in
// before loading, and a frame then lets the manager start. The switch events are static and
// outlive a test's world, so a listener has to be removed before it goes out of scope.
class SoundManagerTest : public AudioFixture {
protected:
  void SetUp() override {
    AudioFixture::SetUp();
    for (const char* f : {"audio/jump.ogg", "audio/song.ogg", "audio/coin.ogg"}) Asset(f);
    // A clip takes its length when it is made, so this has to be set before the scene loads. The
    // other clips get the fake's default of 1 s.
    audio->lengths["jump"] = 0.3;
  }
  /// The manager with music, effects and (optionally) special channels; not yet started.
  void LoadManager(bool special = true, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json sm = {{"type", "SoundManager"},
                         {"jump", {{"clip", {{"asset", "audio/jump.ogg"}}}}},
                         {"coin", {{"clip", {{"asset", "audio/coin.ogg"}}}}},
                         {"background", {{"clip", {{"asset", "audio/song.ogg"}}}}},
                         {"bgmSource", {{"ref", "Sound/Music"}}},
                         {"sfxSource", {{"ref", "Sound/Sfx"}}}};
    // The "Special" child exists either way; only the reference is left out, so the fallback is
    // tested against an unset field.
    if (special) sm["specialSfxSource"] = {{"ref", "Sound/Special"}};
    // Merged last, so a test can add a field or replace one set above.
    sm.update(extra);
    nlohmann::json children = nlohmann::json::array();
    for (const char* n : {"Music", "Sfx", "Special"})
      children.push_back({{"name", n}, {"components", {{{"type", "AudioSource"}}}}});
    Load({{"objects", {{{"name", "Sound"}, {"components", {sm}}, {"children", children}}}}});
  }
  SoundManager& sm() { return *SoundManager::Instance(); }
  FakeChannel& Channel(const char* name) {
    auto* source = world->Find(std::string("Sound/") + name)->GetComponent<lb::AudioSource>();
    return *static_cast<FakeChannel*>(source->channel());
  }
  // Keeps the values in the order they were raised, so a test can check both how many events came
  // and what they said.
  struct Switches {
    std::vector<bool> music, sound;
    void OnMusic(bool on) { music.push_back(on); }
    void OnSound(bool on) { sound.push_back(on); }
  };
  void Listen(Switches& s) {
    SoundManager::MusicStatusChanged.Subscribe(&s, &Switches::OnMusic);
    SoundManager::SoundStatusChanged.Subscribe(&s, &Switches::OnSound);
  }
  // Needs the same object and methods that Listen was given, and must run while that object is
  // still alive.
  void StopListening(Switches& s) {
    SoundManager::MusicStatusChanged.Unsubscribe(&s, &Switches::OnMusic);
    SoundManager::SoundStatusChanged.Unsubscribe(&s, &Switches::OnSound);
  }
};

TEST_F(SoundManagerTest, EffectsAreLoadedWithTheSceneNotOnTheirFirstPlay) {
  LoadManager();
  Frame();
  const auto& loads = audio->loads;
  for (const char* effect : {"jump.ogg", "coin.ogg"})
    EXPECT_NE(std::find(loads.begin(), loads.end(), effect), loads.end()) << effect;
  // The fake records every load request, so an equal count afterwards proves that playing fetched
  // nothing.
  const std::size_t before = loads.size();
  sm().PlaySound(sm().jump);
  sm().PlaySound(sm().coin);
  EXPECT_EQ(loads.size(), before);
}

TEST_F(SoundManagerTest, EightOverlappingRequestsPlaySevenAtFallingVolumesAndTheCounterClearsAfter70Percent) {
  LoadManager();
  Frame();
  // All eight fall in one frame, so no time passes in which the counter could clear; the eighth
  // meets a count of seven and is refused.
  for (int i = 0; i < 8; ++i) sm().PlaySound(sm().jump);
  const auto& shots = Channel("Sfx").oneShots;
  ASSERT_EQ(shots.size(), 7u);
  for (std::size_t i = 0; i < shots.size(); ++i) {
    EXPECT_EQ(shots[i].clip, "jump");
    // The volume is one over the number of copies now playing: 1, 0.5, 0.333 and so on down to
    // 1/7.
    EXPECT_FLOAT_EQ(shots[i].scale, 1.0f / float(i + 1));
  }
  EXPECT_EQ(sm().jump.simultaneousPlayCount, 7);
  Frame(6);  // 0.2 s: still under 0.7 x 0.3 s
  EXPECT_EQ(sm().jump.simultaneousPlayCount, 7);
  // The seventh frame brings the time to about 0.233 s, past the 0.21 s mark, and the whole count
  // drops to 0 at once.
  Frame();
  EXPECT_EQ(sm().jump.simultaneousPlayCount, 0);
  const auto sounds = events.Named("sound");
  // The refused request leaves no event either.
  ASSERT_EQ(sounds.size(), 7u);
  EXPECT_EQ(sounds[1]["name"], "jump");
  EXPECT_EQ(sounds[1]["channel"], "sfx");
  EXPECT_FLOAT_EQ(sounds[1]["volume"].get<float>(), 0.5f);
}

TEST_F(SoundManagerTest, WithoutAutoScaleEveryCopyPlaysAtTheMaximumScale) {
  LoadManager();
  Frame();
  for (int i = 0; i < 4; ++i) sm().PlaySound(sm().jump, false, false, 0.6f);
  for (const OneShot& s : Channel("Sfx").oneShots) EXPECT_FLOAT_EQ(s.scale, 0.6f);
  // Without this count the loop above would also pass on an empty list.
  EXPECT_EQ(Channel("Sfx").oneShots.size(), 4u);
}

TEST_F(SoundManagerTest, SpecialSoundsUseTheirChannelAndFallBackToEffectsWithoutOne) {
  LoadManager(true);
  Frame();
  sm().PlaySound(sm().coin, true);
  EXPECT_EQ(Channel("Special").oneShots.size(), 1u);
  EXPECT_TRUE(Channel("Sfx").oneShots.empty());
  // A fresh world is needed because a second manager in the same one would remove itself, and the
  // first still has its special channel.
  MakeWorld();
  LoadManager(false);
  Frame();
  sm().PlaySound(sm().coin, true);
  EXPECT_EQ(Channel("Sfx").oneShots.size(), 1u);
}

TEST_F(SoundManagerTest, FirstStartWithAnEmptyStoreHasEverythingOnAndRaisesNothing) {
  Switches s;
  // Listening begins before the scene loads, so an event raised during start-up would be caught.
  Listen(s);
  LoadManager();
  Frame();
  StopListening(s);
  EXPECT_FALSE(sm().IsMusicOff());
  EXPECT_FALSE(sm().IsSoundOff());
  EXPECT_FALSE(sm().IsMuted());
  EXPECT_FALSE(Channel("Music").mute);
  EXPECT_FALSE(Channel("Sfx").mute);
  EXPECT_FALSE(Channel("Special").mute);
  EXPECT_TRUE(s.music.empty());
  EXPECT_TRUE(s.sound.empty());
  // Only a stored 1 means muted; any other value, such as 2, does not. The store is read at the
  // time of the call, so no reload is needed.
  prefs.SetInt("MutePreference", 2);
  EXPECT_FALSE(sm().IsMuted());
  prefs.SetInt("MutePreference", 1);
  EXPECT_TRUE(sm().IsMuted());
}

TEST_F(SoundManagerTest, SoundSwitchMutesBothEffectChannelsAndRaisesOnlyOnChange) {
  LoadManager();
  Frame();
  Switches s;
  Listen(s);
  sm().SetSoundOn(true);  // already on: stored again, no event
  // The store began empty, so the 1 was written although the switch did not change.
  EXPECT_EQ(prefs.GetInt("SoundPreference", -1), 1);
  sm().ToggleSound();
  EXPECT_TRUE(Channel("Sfx").mute);
  EXPECT_TRUE(Channel("Special").mute);
  // Effects while off still play (muted) and count toward the limit.
  sm().PlaySound(sm().jump);
  EXPECT_EQ(Channel("Sfx").oneShots.size(), 1u);
  EXPECT_EQ(sm().jump.simultaneousPlayCount, 1);
  sm().ToggleSound();
  StopListening(s);
  EXPECT_FALSE(Channel("Sfx").mute);
  // Two entries for three calls: setting the switch to the value it already had raised nothing.
  EXPECT_EQ(s.sound, (std::vector<bool>{false, true}));
  EXPECT_TRUE(s.music.empty());
}

TEST_F(SoundManagerTest, ToggleMusicPausesAndResumesFromTheSamePosition) {
  LoadManager();
  Frame();
  sm().PlayMusic(sm().background, true);
  FakeChannel& music = Channel("Music");
  EXPECT_TRUE(music.loop);
  // Set by hand because the fake does not advance. Play would put it back to 0 and raise the play
  // count, so 12.5 and a single play below prove a true resume.
  music.position = 12.5;
  Switches s;
  Listen(s);
  sm().ToggleMusic();
  EXPECT_EQ(prefs.GetInt("MusicPreference", -1), 0);
  EXPECT_TRUE(music.paused);
  EXPECT_EQ(sm().musicStateNow(), SoundManager::PlayingState::Paused);
  sm().ToggleMusic();
  StopListening(s);
  EXPECT_EQ(prefs.GetInt("MusicPreference", -1), 1);
  EXPECT_TRUE(music.Audible());
  EXPECT_EQ(music.position, 12.5);
  EXPECT_EQ(music.plays, 1);
  EXPECT_EQ(s.music, (std::vector<bool>{false, true}));
  std::vector<std::string> actions;
  for (const auto& e : events.Named("sound")) actions.push_back(e["action"]);
  EXPECT_EQ(actions, (std::vector<std::string>{"play", "pause", "resume"}));
}

TEST_F(SoundManagerTest, AGameStartedWithMusicOffPlaysMutedUntilTheToggle) {
  prefs.SetInt("MusicPreference", 0);
  LoadManager();
  Frame();
  FakeChannel& music = Channel("Music");
  EXPECT_TRUE(music.mute);
  sm().PlayMusic(sm().background);
  // The music counts as playing although it is muted, so the toggle only has to lift the mute for
  // it to be heard.
  EXPECT_EQ(sm().musicStateNow(), SoundManager::PlayingState::Playing);
  EXPECT_FALSE(music.Audible());
  sm().ToggleMusic();
  EXPECT_EQ(prefs.GetInt("MusicPreference", -1), 1);
  EXPECT_TRUE(music.Audible());
}

TEST_F(SoundManagerTest, MusicStatesMoveOnlyAlongTheirTransitions) {
  using S = SoundManager::PlayingState;
  LoadManager();
  Frame();
  EXPECT_EQ(sm().musicStateNow(), S::Stopped);
  sm().PauseMusic();  // stopped: nothing
  sm().ResumeMusic();
  EXPECT_EQ(sm().musicStateNow(), S::Stopped);
  sm().PlayMusic(sm().background);
  sm().ResumeMusic();  // playing: nothing
  EXPECT_EQ(sm().musicStateNow(), S::Playing);
  sm().PauseMusic();
  sm().PauseMusic();
  EXPECT_EQ(sm().musicStateNow(), S::Paused);
  sm().StopMusic();
  EXPECT_EQ(sm().musicStateNow(), S::Stopped);
  EXPECT_FALSE(Channel("Music").playing || Channel("Music").paused);
  // Calls that do not fit the current state leave no event, so the repeated pause and the early
  // resume are absent from the count.
  EXPECT_EQ(events.Named("sound").size(), 3u);  // play, pause, stop
}

TEST_F(SoundManagerTest, SamplingStartsOneIntervalAfterTheFirstFrameAndReportsOnceASecond) {
  audio->spectrum[0] = 2.0f;    // band 0
  audio->spectrum[100] = 7.0f;  // band 4: [64, 125) holds 61 bins
  LoadManager();
  Frame();
  // Band edges lie at the band number raised to this power, and 8 cubed is 512, the number of
  // bins.
  EXPECT_EQ(sm().PowerFactor(), 3.0f);
  ASSERT_EQ(sm().spectrum.size(), 512u);
  ASSERT_EQ(sm().sampleDownData.size(), 8u);
  EXPECT_EQ(audio->spectrumReads, 0);
  Frame();
  EXPECT_EQ(audio->spectrumReads, 1);
  EXPECT_FLOAT_EQ(sm().sampleDownData[0], 2.0f);
  // The mean over the whole band thins out a single loud bin: 7 / 61 is about 0.115, so band 0
  // with its one bin stays the maximum.
  EXPECT_FLOAT_EQ(sm().sampleDownData[4], 7.0f / 61.0f);
  EXPECT_FLOAT_EQ(sm().maxVol, 2.0f);
  Frame(29);
  // One read per frame after the first: 1 + 29 = 30, which completes one second and gives a single
  // report.
  EXPECT_EQ(audio->spectrumReads, 30);
  const auto bands = events.Named("bands");
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0]["values"].size(), 8u);
  EXPECT_FLOAT_EQ(bands[0]["max"].get<float>(), 2.0f);
  // The report carries the position returned by the latest read, the thirtieth.
  EXPECT_EQ(bands[0]["sample"], 30u * 1600u);
}

TEST_F(SoundManagerTest, FewerThanTwoBandsAreRefusedWithALogLineAndEightAreUsed) {
  LogCapture log;
  LoadManager(true, {{"numberOfSample", 1}});
  Frame();
  EXPECT_EQ(sm().numberOfSample, 8);
  EXPECT_EQ(sm().sampleDownData.size(), 8u);
  EXPECT_TRUE(log.Contains("numberOfSample"));
}

TEST_F(SoundManagerTest, ASecondManagerRemovesItselfAndTheFirstSurvivesASceneLoad) {
  LoadManager();
  Frame();
  SoundManager* first = &sm();
  LoadManager();
  Frame();
  EXPECT_EQ(SoundManager::Instance(), first);
  // The frame before this gives the newcomer time to go, leaving one manager in the world.
  EXPECT_EQ(world->FindObjectsOfType<SoundManager>().size(), 1u);
}

}  // namespace
