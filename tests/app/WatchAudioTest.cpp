// The sound around a watched run: the watched world's channels play on its own mixer and are
// echoed on the game's (the echo follows the run's position, is silenced while the session
// before the run is passed over, and the game reads only the run's side), and the player's
// world is held and resumed as it was.
#include "app/ChannelGroup.h"
#include "app/MirrorAudio.h"
#include "audio/FakeAudio.h"

#include <gtest/gtest.h>

namespace {

using lbtest::FakeAudio;

TEST(MirrorAudio, TheEchoPlaysWhatTheRunPlaysAndFollowsItsPosition) {
  FakeAudio run, echo;
  run.resources = echo.resources = {"Music/Song"};
  lb::app::MirrorAudio audio(run, echo);
  std::unique_ptr<lb::AudioChannel> channel = audio.CreateChannel();
  ASSERT_EQ(run.channels.size(), 1u);
  ASSERT_EQ(echo.channels.size(), 1u);
  channel->SetClip(audio.LoadResource("Music/Song", lb::ClipLoadMode::Auto));
  channel->SetLoop(true);
  channel->Play();
  ASSERT_TRUE(echo.channels[0]->clip);
  EXPECT_EQ(echo.channels[0]->clip->Name(), "Song");
  EXPECT_NE(echo.channels[0]->clip, run.channels[0]->clip) << "the echo plays its own mixer's copy";
  EXPECT_TRUE(echo.channels[0]->playing);
  EXPECT_TRUE(echo.channels[0]->loop);

  // The run's frames move its clip; the game reads the run's side only.
  run.channels[0]->position = 10.0;
  echo.channels[0]->position = 9.95;
  EXPECT_DOUBLE_EQ(channel->Time(), 10.0);
  audio.Follow(0.1);
  EXPECT_DOUBLE_EQ(echo.channels[0]->position, 9.95) << "a small difference is left to play on";
  echo.channels[0]->position = 9.0;
  audio.Follow(0.1);
  EXPECT_DOUBLE_EQ(echo.channels[0]->position, 10.0);
}

TEST(MirrorAudio, SilencedTheEchoIsMutedAndTheGamesOwnMuteHoldsOnBothSides) {
  FakeAudio run, echo;
  run.resources = echo.resources = {"Sfx/Jump"};
  lb::app::MirrorAudio audio(run, echo);
  std::unique_ptr<lb::AudioChannel> channel = audio.CreateChannel();
  const lb::AudioClipPtr jump = audio.LoadResource("Sfx/Jump", lb::ClipLoadMode::Auto);
  audio.SetSilenced(true);
  channel->PlayOneShot(jump, 1.0f);
  EXPECT_TRUE(echo.channels[0]->mute);
  EXPECT_FALSE(run.channels[0]->mute);
  EXPECT_FALSE(channel->Mute()) << "the game's own switch reads as it set it";
  EXPECT_EQ(run.channels[0]->oneShots.size(), 1u);
  EXPECT_TRUE(echo.channels[0]->oneShots.empty());
  audio.SetSilenced(false);
  channel->PlayOneShot(jump, 0.5f);
  EXPECT_EQ(echo.channels[0]->oneShots.size(), 1u);
  channel->SetMute(true);
  audio.SetSilenced(false);
  EXPECT_TRUE(run.channels[0]->mute);
  EXPECT_TRUE(echo.channels[0]->mute);
}

TEST(ChannelGroup, HoldPausesWhatPlaysAndResumesOnlyThat) {
  FakeAudio mixer;
  mixer.resources = {"Music/Song"};
  lb::app::ChannelGroup group(mixer);
  std::unique_ptr<lb::AudioChannel> playing = group.CreateChannel();
  std::unique_ptr<lb::AudioChannel> paused = group.CreateChannel();
  for (auto* c : {playing.get(), paused.get()}) {
    c->SetClip(group.LoadResource("Music/Song", lb::ClipLoadMode::Auto));
    c->Play();
  }
  paused->Pause();
  group.Hold(true);
  EXPECT_FALSE(playing->IsPlaying());
  group.Hold(false);
  EXPECT_TRUE(playing->IsPlaying());
  EXPECT_FALSE(paused->IsPlaying()) << "a channel the game had paused stays paused";
}

}  // namespace
