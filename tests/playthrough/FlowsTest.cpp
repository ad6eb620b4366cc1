// Every button of every screen and popup, pressed the way a player presses it, with what the
// player then sees: one table of flows, each run headless and in a window under X.
#include "Playthrough.h"

#include "backends/headless/ScriptedAdService.h"
#include "services/BriskoMaster.h"

#include "backends/sqlite/SqlitePreferences.h"
#include "platform/Interface.h"
#include "audio/Brisko_SoundManager.h"
#include "platform/AudioSource.h"
#include "ui/CharacterScroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace lbtest {
namespace {

// The main canvas's top-level elements, in the order arrangements are compared.
const std::vector<std::string> kScreen = {"PlayBtn", "Header", "Title", "Score", "NewBestScore", "GameOverPanel",
                                          "RestartBtn", "DailyRewardBtn", "MenuButtons", "SettingsUI", "RewardUI",
                                          "PauseBtn", "Countdown"};
const char* const kSelection = "CharacterSelection";

std::string Shown(const Playthrough& p) { return p.ShownOf(kScreen); }

bool Has(const std::vector<std::string>& ops, const std::string& op) {
  return std::find(ops.begin(), ops.end(), op) != ops.end();
}

// ---- Steps shared by the flows ----

void StartRun(Playthrough& p) {
  ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
  ASSERT_EQ(p.State(), "Playing") << "a tap on the play area started no run";
}

/// Plays a run with no further input until it ends, then waits for the game-over arrangement.
void LoseRun(Playthrough& p) {
  ASSERT_TRUE(p.WaitUntil([&] { return p.State() == "GameOver"; }, 240)) << "the run never ended";
  ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RestartBtn"); }, 2)) << "no restart button after the game over";
}

/// Taps at an element and then lets the popup's open or close animation play out.
void TapAndSettle(Playthrough& p, const std::string& path) {
  ASSERT_TRUE(p.Tap(path));
  p.Seconds(0.7);
}

/// Where each carousel copy shows across the screen through the carousel's camera (larger is
/// further right), by the copies' order.
std::vector<float> CarouselXs(Playthrough& p) {
  std::vector<float> xs;
  const auto* scroller = Marvolt::CharacterScroller::Instance();
  const lb::GameObject* camera = p.Find("CharacterSelection/Camera");
  if (!scroller || !camera) return xs;
  const glm::vec3 eye = camera->transform()->position(), right = camera->transform()->right();
  for (const auto& copy : scroller->Copies()) xs.push_back(glm::dot(copy->transform()->position() - eye, right));
  return xs;
}

int CurrentCopy() {
  const auto* scroller = Marvolt::CharacterScroller::Instance();
  const auto& copies = scroller->Copies();
  for (std::size_t i = 0; i < copies.size(); ++i)
    if (copies[i].Get() == scroller->CurrentCharacter()) return int(i);
  return -1;
}

/// The scripted ad service stands in for the desktop's while a flow runs.
struct ScriptedAds {
  explicit ScriptedAds(std::set<std::string, std::less<>> ready) {
    service.ready = std::move(ready);
    lb::SetAds(&service);
  }
  ~ScriptedAds() { lb::SetAds(nullptr); }
  lb::ScriptedAdService service;
};

bool MusicMuted() {
  const auto* sound = Marvolt::Brisko_SoundManager::Instance();
  return sound && sound->audioSourceMusic && sound->audioSourceMusic->mute;
}

struct Flow {
  const char* name;
  std::map<std::string, int> stored;
  std::function<void(Playthrough&)> play;
};

// The start screen of a first launch: title, play area, menu row, the daily reward on offer.
const char* const kStartScreen = "PlayBtn Header Title DailyRewardBtn MenuButtons";

const std::vector<Flow>& FlowTable() {
  static const std::vector<Flow> flows = {
      {"StartScreenAtLaunch", {}, [](Playthrough& p) {
         EXPECT_EQ(Shown(p), kStartScreen);
         EXPECT_TRUE(p.Shown(kSelection));
         EXPECT_EQ(p.State(), "Prepare");
         EXPECT_EQ(p.TextOf("Canvas/DailyRewardBtn/Caption"), "GRAB YOUR REWARD!");
       }},
      {"PlayStartsARunAndTheRunEndsInTheGameOverScreen", {}, [](Playthrough& p) {
         StartRun(p);
         p.Frames(2);
         EXPECT_EQ(Shown(p), "Header Score PauseBtn");
         EXPECT_FALSE(p.Shown(kSelection));
         ASSERT_TRUE(p.WaitUntil([&] { return p.State() == "GameOver"; }, 240));
         // The panel at once, the rest a second later.
         EXPECT_TRUE(p.Shown("Canvas/GameOverPanel"));
         EXPECT_FALSE(p.Shown("Canvas/RestartBtn"));
         p.Seconds(1.1);
         EXPECT_EQ(Shown(p), "Header Score NewBestScore GameOverPanel RestartBtn DailyRewardBtn MenuButtons")
             << "the first run is a new best whenever it scored";
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT", 0), 1);
         EXPECT_EQ(p.TextOf("Canvas/GameOverPanel/GameOverScore"), p.TextOf("Canvas/Score"));
       }},
      {"RestartReturnsToTheCharacterSelection", {}, [](Playthrough& p) {
         StartRun(p);
         LoseRun(p);
         const std::size_t mark = p.EventCount();
         ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
         EXPECT_EQ(p.State(), "Prepare");
         EXPECT_TRUE(Has(p.UiOps(mark), "RestartGame"));
         // After a run the start screen drops the reward button; restart also hides the menu row.
         EXPECT_EQ(Shown(p), "PlayBtn Header Title");
         EXPECT_TRUE(p.Shown(kSelection));
         StartRun(p);
       }},
      {"ThirteenthGameOverOpensRateUsAndItsCloseButtonFreesRestart", {{"GAMEOVER_COUNT", 12}}, [](Playthrough& p) {
         StartRun(p);
         LoseRun(p);
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT", 0), 13);
         EXPECT_EQ(p.OpenPopups(), "PopupRateUs");
         TapAndSettle(p, "Popups/PopupRateUs/Panel/CloseBtn");
         EXPECT_EQ(p.OpenPopups(), "");
         ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
         EXPECT_EQ(p.State(), "Prepare");
       }},
      {"SettingsSwitchesFlipAndTheCloseButtonHidesThePanel", {}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         ASSERT_TRUE(p.Shown("Canvas/SettingsUI"));
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI/Panel/SoundOnBtn"));
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI/Panel/MusicOnBtn"));
         TapAndSettle(p, "Canvas/SettingsUI/Panel/SoundOnBtn");
         EXPECT_EQ(p.prefs().GetInt("SoundPreference", 1), 0);
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI/Panel/SoundOffBtn"));
         EXPECT_FALSE(p.Shown("Canvas/SettingsUI/Panel/SoundOnBtn"));
         TapAndSettle(p, "Canvas/SettingsUI/Panel/SoundOffBtn");
         EXPECT_EQ(p.prefs().GetInt("SoundPreference", 0), 1);
         TapAndSettle(p, "Canvas/SettingsUI/Panel/MusicOnBtn");
         EXPECT_EQ(p.prefs().GetInt("MusicPreference", 1), 0);
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI/Panel/MusicOffBtn"));
         TapAndSettle(p, "Canvas/SettingsUI/Panel/MusicOffBtn");
         EXPECT_EQ(p.prefs().GetInt("MusicPreference", 0), 1);
         TapAndSettle(p, "Canvas/SettingsUI/Panel/CloseBtn");
         EXPECT_EQ(Shown(p), kStartScreen);
       }},
      {"SettingsBackdropClosesThePanelAndAPanelTapStartsNoRun", {}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         TapAndSettle(p, "Canvas/SettingsUI/Panel");
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI")) << "a tap on the panel itself closed it";
         EXPECT_EQ(p.State(), "Prepare") << "a tap on the panel reached the play area";
         // The backdrop's corner, away from the panel.
         p.TapAt({10.0f, 10.0f});
         p.Seconds(0.3);
         EXPECT_FALSE(p.Shown("Canvas/SettingsUI"));
         EXPECT_EQ(p.State(), "Prepare");
       }},
      {"SwitchedOffSoundAndMusicStayOffAfterARelaunch", {}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         TapAndSettle(p, "Canvas/SettingsUI/Panel/SoundOnBtn");
         TapAndSettle(p, "Canvas/SettingsUI/Panel/MusicOnBtn");
         p.Relaunch();
         EXPECT_EQ(p.prefs().GetInt("SoundPreference", 1), 0);
         EXPECT_EQ(p.prefs().GetInt("MusicPreference", 1), 0);
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI/Panel/SoundOffBtn"));
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI/Panel/MusicOffBtn"));
       }},
      {"DailyRewardPaysAndItsScreenClosesOnlyWhenDone", {}, [](Playthrough& p) {
         const int before = p.prefs().GetInt("KORVA_COINS", 0);
         TapAndSettle(p, "Canvas/DailyRewardBtn");
         ASSERT_TRUE(p.Shown("Canvas/RewardUI"));
         EXPECT_FALSE(p.prefs().GetString("KORVA_NEXT_DAILY_REWARD_TIME").empty());
         // A tap while the box is still shaking changes nothing.
         TapAndSettle(p, "Canvas/RewardUI/Backdrop");
         EXPECT_TRUE(p.Shown("Canvas/RewardUI"));
         ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RewardUI/Congrats"); }, 20));
         p.Seconds(3.2);
         const int paid = p.prefs().GetInt("KORVA_COINS", 0) - before;
         EXPECT_GT(paid, 0);
         EXPECT_EQ(paid % 5, 0);
         EXPECT_EQ(p.TextOf("Canvas/Header/CoinText"), std::to_string(before + paid));
         TapAndSettle(p, "Canvas/RewardUI/Backdrop");
         EXPECT_FALSE(p.Shown("Canvas/RewardUI"));
         EXPECT_EQ(p.TextOf("Canvas/DailyRewardBtn/Caption").rfind("REWARD IN ", 0), 0u);
         // A second tap on the button now pays nothing.
         TapAndSettle(p, "Canvas/DailyRewardBtn");
         EXPECT_FALSE(p.Shown("Canvas/RewardUI"));
       }},
      {"SongsPopupOpensAndItsCloseButtonClosesIt", {}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         EXPECT_EQ(p.OpenPopups(), "PopupSongs");
         TapAndSettle(p, "Popups/PopupSongs/Panel/CloseBtn");
         EXPECT_EQ(p.OpenPopups(), "");
         EXPECT_EQ(p.State(), "Prepare");
       }},
      {"SongsPopupBackdropClosesIt", {}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         p.TapAt({10.0f, 10.0f});
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "");
         EXPECT_EQ(p.State(), "Prepare") << "the tap on the backdrop reached the play area";
       }},
      {"RateUsPopupClosesByItsCloseButton", {}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/RateBtn");
         EXPECT_EQ(p.OpenPopups(), "PopupRateUs");
         TapAndSettle(p, "Popups/PopupRateUs/Panel/CloseBtn");
         EXPECT_EQ(p.OpenPopups(), "");
       }},
      {"RateUsPopupClosesByLater", {}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/RateBtn");
         TapAndSettle(p, "Popups/PopupRateUs/Panel/Later");
         EXPECT_EQ(p.OpenPopups(), "");
       }},
      {"RateUsPopupRateNowOpensTheStoreAndCloses", {}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/RateBtn");
         const std::size_t mark = p.EventCount();
         TapAndSettle(p, "Popups/PopupRateUs/Panel/RateNow");
         EXPECT_TRUE(Has(p.UiOps(mark), "RateUs"));
         EXPECT_EQ(p.OpenPopups(), "");
       }},
      // The desktop takes the Android path of the services, so each of these buttons reaches one.
      {"RateNowOpensTheStorePageInTheBrowser", {}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/RateBtn");
         TapAndSettle(p, "Popups/PopupRateUs/Panel/RateNow");
         ASSERT_EQ(p.native().Opened().size(), 1u);
         EXPECT_EQ(p.native().Opened()[0], Marvolt::BriskoMaster::Instance()->MarketAndroidURL);
         EXPECT_EQ(p.events().Named("native").back()["url"], p.native().Opened()[0]);
       }},
      {"MoreGamesOpensTheCataloguePage", {}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/MoreBtn");
         ASSERT_EQ(p.native().Opened().size(), 1u);
         EXPECT_EQ(p.native().Opened()[0], Marvolt::BriskoMaster::Instance()->MoreGamesAndroidURL);
       }},
      {"RateUsPopupClosesByItsBackdrop", {}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/RateBtn");
         p.TapAt({10.0f, 10.0f});
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "");
         EXPECT_EQ(p.State(), "Prepare");
       }},
      {"LeaderboardShareAndMoreButtonsCallTheirServices", {}, [](Playthrough& p) {
         const std::size_t mark = p.EventCount();
         TapAndSettle(p, "Canvas/MenuButtons/LeaderboardBtn");
         TapAndSettle(p, "Canvas/MenuButtons/MoreBtn");
         const auto ops = p.UiOps(mark);
         EXPECT_TRUE(Has(ops, "OnClickLeaderboard"));
         EXPECT_TRUE(Has(ops, "OnClickMoreGames"));
         EXPECT_EQ(p.State(), "Prepare");
         StartRun(p);
         LoseRun(p);
         // The arrangements hide the share button on both screens (sharing goes through the
         // share screen); its place in the row closes up.
         EXPECT_FALSE(p.Shown("Canvas/MenuButtons/ShareBtn"));
         TapAndSettle(p, "Canvas/MenuButtons/LeaderboardBtn");
         EXPECT_EQ(p.State(), "GameOver");
       }},
      {"ALockedCharacterIsNotBoughtWithTooFewCoins", {{"KORVA_CURRENT_CHARACTER", 1}, {"KORVA_COINS", 40}}, [](Playthrough& p) {
         EXPECT_TRUE(p.Shown("CharacterSelection/UI/LockButton"));
         ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
         p.Frames(2);
         EXPECT_EQ(p.State(), "Prepare");
         EXPECT_EQ(p.prefs().GetInt("KORVA_COINS", 0), 40);
         EXPECT_EQ(p.prefs().GetInt("NINJA", 0), 0);
         EXPECT_TRUE(p.Shown("CharacterSelection/UI/NotEnoughCoins"));
       }},
      {"ALockedCharacterIsBoughtWithEnoughCoinsThenPlayed", {{"KORVA_CURRENT_CHARACTER", 1}, {"KORVA_COINS", 140}}, [](Playthrough& p) {
         EXPECT_TRUE(p.Shown("CharacterSelection/UI/UnlockButton"));
         EXPECT_TRUE(p.Shown("CharacterSelection/UI/TapToUnlock"));
         ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
         p.Frames(2);
         EXPECT_EQ(p.State(), "Prepare") << "buying also started a run";
         EXPECT_EQ(p.prefs().GetInt("KORVA_COINS", 0), 40);
         EXPECT_EQ(p.prefs().GetInt("NINJA", 0), 1);
         EXPECT_TRUE(p.Shown("CharacterSelection/UI/SelectButton"));
         StartRun(p);
         EXPECT_EQ(p.prefs().GetInt("KORVA_CURRENT_CHARACTER", 0), 1);
       }},

      // ---- The carousel ----
      {"TheCarouselFollowsTheFinger", {{"KORVA_CURRENT_CHARACTER", 2}}, [](Playthrough& p) {
         for (float dx : {300.0f, -300.0f}) {
           SCOPED_TRACE(dx > 0 ? "drag right" : "drag left");
           const std::vector<float> before = CarouselXs(p);
           const int was = CurrentCopy();
           ASSERT_GE(was, 0);
           p.Drag({270.0f - dx / 2, 480.0f}, {270.0f + dx / 2, 480.0f}, 5);
           const std::vector<float> after = CarouselXs(p);
           EXPECT_EQ(dx > 0, after[std::size_t(was)] > before[std::size_t(was)]) << "the copy under the finger went the other way";
           p.Seconds(1.5);
           const int now = CurrentCopy();
           EXPECT_NE(now, was);
           // The new one came from the side the finger moved away from.
           EXPECT_EQ(dx > 0, before[std::size_t(now)] < before[std::size_t(was)]);
           EXPECT_EQ(p.State(), "Prepare") << "the swipe started a run";
         }
       }},
      {"ADragOnTheSettingsPanelLeavesTheCarouselAlone", {{"KORVA_CURRENT_CHARACTER", 2}}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         const std::vector<float> before = CarouselXs(p);
         const auto panel = p.world().interface().ScreenRect(*p.Find("Canvas/SettingsUI/Panel"));
         ASSERT_TRUE(panel);
         const glm::vec2 c = panel->Center() + glm::vec2(0.0f, panel->size.y * 0.3f);
         p.Drag(c - glm::vec2(100.0f, 0.0f), c + glm::vec2(100.0f, 0.0f), 8);
         p.Seconds(1.5);
         EXPECT_EQ(CarouselXs(p), before);
         EXPECT_EQ(CurrentCopy(), 2);
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI"));
       }},

      // ---- Songs ----
      {"EachSongIsChosenAndStaysChosenThroughARunARestartAndARelaunch",
       {{"Unlockedhangersong1", 1}, {"Unlockedhangersong2", 1}}, [](Playthrough& p) {
         for (int song : {1, 2, 0}) {
           SCOPED_TRACE("song " + std::to_string(song));
           TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
           const std::string row = "Popups/PopupSongs/Panel/Song" + std::to_string(song);
           TapAndSettle(p, row + "/Choose");
           EXPECT_EQ(p.prefs().GetInt("Selectedsong", -1), song);
           EXPECT_EQ(p.TextOf(row + "/Choose/Label"), "Selected");
           TapAndSettle(p, "Popups/PopupSongs/Panel/CloseBtn");
           EXPECT_EQ(p.OpenPopups(), "");
           StartRun(p);
           LoseRun(p);
           ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
           p.Frames(2);
           EXPECT_EQ(p.prefs().GetInt("Selectedsong", -1), song);
           p.Relaunch();
           EXPECT_EQ(p.prefs().GetInt("Selectedsong", -1), song);
         }
       }},
      {"ALockedSongIsBoughtOnlyWithEnoughCoins", {{"KORVA_COINS", 300}}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         const std::string rows = "Popups/PopupSongs/Panel/Song";
         EXPECT_FALSE(p.Shown(rows + "1/Choose"));
         TapAndSettle(p, rows + "2/Unlock");
         EXPECT_EQ(p.prefs().GetInt("Unlockedhangersong2", 0), 0);
         EXPECT_EQ(p.prefs().GetInt("KORVA_COINS", 0), 300);
         EXPECT_TRUE(p.Shown(rows + "2/Unlock"));
         TapAndSettle(p, rows + "1/Unlock");
         EXPECT_EQ(p.prefs().GetInt("Unlockedhangersong1", 0), 1);
         EXPECT_EQ(p.prefs().GetInt("KORVA_COINS", 0), 50);
         ASSERT_TRUE(p.Shown(rows + "1/Choose"));
         TapAndSettle(p, rows + "1/Choose");
         EXPECT_EQ(p.prefs().GetInt("Selectedsong", 0), 1);
       }},
      {"APreviewPlaysWithoutChangingTheChosenSong", {{"Unlockedhangersong1", 1}}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         const std::size_t mark = p.EventCount();
         TapAndSettle(p, "Popups/PopupSongs/Panel/Song1/Preview");
         EXPECT_EQ(p.prefs().GetInt("Selectedsong", 0), 0);
         EXPECT_GT(p.EventCount(), mark);
         EXPECT_EQ(p.OpenPopups(), "PopupSongs");
       }},

      // ---- The back key ----
      {"EscapeClosesEachPopupAndPanelTopmostFirst", {}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         p.Press(lb::Key::Escape);
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "");
         TapAndSettle(p, "Canvas/MenuButtons/RateBtn");
         p.Press(lb::Key::Escape);
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "");
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         p.Press(lb::Key::Escape);
         p.Seconds(0.3);
         EXPECT_FALSE(p.Shown("Canvas/SettingsUI"));
         EXPECT_EQ(Shown(p), kStartScreen) << "one press closed more than the panel";
         EXPECT_FALSE(p.Quit());
       }},
      {"EscapeOnTheRewardScreenClosesItOnlyOnceItIsDone", {}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/DailyRewardBtn");
         p.Press(lb::Key::Escape);
         EXPECT_TRUE(p.Shown("Canvas/RewardUI"));
         ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RewardUI/Congrats"); }, 20));
         p.Seconds(3.2);
         p.Press(lb::Key::Escape);
         EXPECT_FALSE(p.Shown("Canvas/RewardUI"));
         EXPECT_EQ(p.OpenPopups(), "");
       }},
      {"EscapeOnTheBareStartScreenAsksAndNoKeepsTheGame", {}, [](Playthrough& p) {
         p.Press(lb::Key::Escape);
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "PopupQuit");
         TapAndSettle(p, "Popups/PopupQuit/Panel/No");
         EXPECT_EQ(p.OpenPopups(), "");
         EXPECT_FALSE(p.Quit());
         // The question also closes by Escape, its X and its backdrop, and asking again works.
         for (const char* way : {"escape", "Popups/PopupQuit/Panel/CloseBtn", "backdrop"}) {
           SCOPED_TRACE(way);
           p.Press(lb::Key::Escape);
           p.Seconds(0.7);
           ASSERT_EQ(p.OpenPopups(), "PopupQuit");
           if (std::string(way) == "escape") p.Press(lb::Key::Escape);
           else if (std::string(way) == "backdrop") p.TapAt({10.0f, 10.0f});
           else ASSERT_TRUE(p.Tap(way));
           p.Seconds(0.7);
           EXPECT_EQ(p.OpenPopups(), "");
           EXPECT_EQ(p.State(), "Prepare");
         }
         EXPECT_FALSE(p.Quit());
       }},
      {"YesQuitsWithEverythingSaved", {}, [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         TapAndSettle(p, "Canvas/SettingsUI/Panel/MusicOnBtn");
         p.Press(lb::Key::Escape);
         p.Press(lb::Key::Escape);
         p.Seconds(0.7);
         ASSERT_EQ(p.OpenPopups(), "PopupQuit");
         ASSERT_TRUE(p.Tap("Popups/PopupQuit/Panel/Yes"));
         EXPECT_TRUE(p.Quit());
         // Straight from the file, as the next launch reads it.
         auto stored = lb::SqlitePreferences::Open(p.dir() / "prefs.sqlite3");
         EXPECT_EQ(stored->GetInt("MusicPreference", 1), 0);
       }},
      {"EscapeOnTheGameOverScreenGoesWhereRestartGoes", {}, [](Playthrough& p) {
         StartRun(p);
         LoseRun(p);
         p.Press(lb::Key::Escape);
         EXPECT_EQ(p.State(), "Prepare");
         EXPECT_EQ(Shown(p), "PlayBtn Header Title");
         EXPECT_EQ(p.OpenPopups(), "");
       }},

      // ---- Pause ----
      {"EscapeDuringARunPausesAndResumeCountsDown", {}, [](Playthrough& p) {
         StartRun(p);
         p.Frames(3);
         const std::size_t mark = p.EventCount();
         p.Press(lb::Key::Escape);
         EXPECT_EQ(p.world().time().timeScale, 0.0f);
         EXPECT_EQ(p.State(), "Playing");
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "PopupPause");
         EXPECT_FALSE(p.Shown("Canvas/PauseBtn"));
         const double frozen = p.world().time().time;
         p.Seconds(2);
         EXPECT_EQ(p.world().time().time, frozen) << "game time ran under the pause popup";
         const std::size_t beforeResume = p.EventCount();
         TapAndSettle(p, "Popups/PopupPause/Panel/Resume");
         EXPECT_EQ(p.OpenPopups(), "") << "the pause popup stayed after resume";
         for (std::size_t i = beforeResume; i < p.EventCount(); ++i)
           EXPECT_NE(p.events().lines[i]["event"], "jump") << "the press on RESUME made the player jump";
         EXPECT_TRUE(p.Shown("Canvas/Countdown"));
         EXPECT_EQ(p.world().time().timeScale, 0.0f) << "time ran before the countdown ended";
         p.Seconds(2.5);
         EXPECT_EQ(p.world().time().timeScale, 1.0f);
         EXPECT_FALSE(p.Shown("Canvas/Countdown"));
         EXPECT_TRUE(p.Shown("Canvas/PauseBtn"));
         const auto ops = p.UiOps(mark);
         EXPECT_TRUE(Has(ops, "Pause"));
         EXPECT_TRUE(Has(ops, "Resume"));
         for (const auto& line : p.events().Named("pause")) ADD_FAILURE() << "the game's pause raised the window's event: " << line.dump();
       }},
      {"ThePauseButtonPausesAndTheBackdropCloseButtonAndEscapeResume", {}, [](Playthrough& p) {
         StartRun(p);
         p.Frames(3);
         for (const char* way : {"Popups/PopupPause/Panel/CloseBtn", "backdrop", "escape"}) {
           SCOPED_TRACE(way);
           ASSERT_TRUE(p.Tap("Canvas/PauseBtn"));
           p.Seconds(0.7);
           ASSERT_EQ(p.OpenPopups(), "PopupPause");
           if (std::string(way) == "backdrop") p.TapAt({10.0f, 10.0f});
           else if (std::string(way) == "escape") p.Press(lb::Key::Escape);
           else ASSERT_TRUE(p.Tap(way));
           p.Seconds(3.5);
           EXPECT_EQ(p.OpenPopups(), "");
           EXPECT_EQ(p.world().time().timeScale, 1.0f);
           EXPECT_EQ(p.State(), "Playing");
         }
       }},
      {"LosingTheWindowsFocusPausesTheRun", {}, [](Playthrough& p) {
         StartRun(p);
         p.Frames(3);
         p.LoseFocus();
         p.Frames(5);
         p.RegainFocus();
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "PopupPause") << "back in front, the run went on without the player";
         EXPECT_EQ(p.world().time().timeScale, 0.0f);
         EXPECT_EQ(p.State(), "Playing");
       }},
      {"PauseRestartStartsANewRunWithoutAGameOver", {}, [](Playthrough& p) {
         StartRun(p);
         p.Frames(3);
         ASSERT_TRUE(p.Tap("Canvas/PauseBtn"));
         p.Seconds(0.7);
         const std::size_t mark = p.EventCount();
         ASSERT_TRUE(p.Tap("Popups/PopupPause/Panel/Restart"));
         p.Seconds(0.7);
         EXPECT_EQ(p.State(), "Playing");
         EXPECT_EQ(p.world().time().timeScale, 1.0f);
         EXPECT_EQ(p.OpenPopups(), "");
         EXPECT_EQ(Shown(p), "Header Score PauseBtn");
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT", 0), 0);
         const auto ops = p.UiOps(mark);
         EXPECT_TRUE(Has(ops, "PauseRestart"));
         for (const auto& line : p.events().Named("state"))
           EXPECT_NE(line.value("new", ""), "GameOver") << line.dump();
         // The new run is a real one: it ends in a game over of its own.
         LoseRun(p);
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT", 0), 1);
       }},
      {"PauseHomeGoesBackToTheStartScreenWithoutAGameOver", {}, [](Playthrough& p) {
         StartRun(p);
         p.Frames(3);
         ASSERT_TRUE(p.Tap("Canvas/PauseBtn"));
         p.Seconds(0.7);
         const std::size_t mark = p.EventCount();
         ASSERT_TRUE(p.Tap("Popups/PopupPause/Panel/Home"));
         p.Seconds(0.7);
         EXPECT_EQ(p.State(), "Prepare");
         EXPECT_EQ(p.world().time().timeScale, 1.0f);
         EXPECT_EQ(p.OpenPopups(), "");
         EXPECT_EQ(Shown(p), "PlayBtn Header Title DailyRewardBtn MenuButtons");
         EXPECT_TRUE(p.Shown(kSelection));
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT", 0), 0);
         EXPECT_TRUE(Has(p.UiOps(mark), "PauseHome"));
         StartRun(p);
       }},
      {"FourthGameOverShowsTheGameOverAd", {{"GAMEOVER_COUNT", 3}}, [](Playthrough& p) {
         ScriptedAds ads({"video", "rewardedVideo"});
         StartRun(p);
         LoseRun(p);
         EXPECT_EQ(ads.service.shown(), (std::vector<std::string>{"video"}));
         EXPECT_FALSE(MusicMuted()) << "a plain video leaves the music alone";
       }},
      {"FourthGameOverShowsNoAdWithAdsRemoved", {{"GAMEOVER_COUNT", 3}, {"RemovedAds", 1}}, [](Playthrough& p) {
         ScriptedAds ads({"video", "rewardedVideo"});
         StartRun(p);
         LoseRun(p);
         EXPECT_TRUE(ads.service.shown().empty());
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT"), 4);
       }},
      {"GameOverAdFallsBackToTheRewardedVideoWithTheMusicMutedUntilItEnds", {{"GAMEOVER_COUNT", 3}}, [](Playthrough& p) {
         ScriptedAds ads({"rewardedVideo"});
         StartRun(p);
         LoseRun(p);
         ASSERT_EQ(ads.service.shown(), (std::vector<std::string>{"rewardedVideo"}));
         EXPECT_TRUE(MusicMuted());
         p.Seconds(1.0);
         EXPECT_TRUE(MusicMuted()) << "the music came back while the ad was up";
         ASSERT_TRUE(ads.service.End(lb::AdShowResult::Finished));
         p.Frames(1);
         EXPECT_FALSE(MusicMuted());
         EXPECT_TRUE(p.Tap("Canvas/RestartBtn"));
       }},
  };
  return flows;
}

struct Case {
  std::size_t flow;
  bool window;
};

class Flows : public ::testing::TestWithParam<Case> {};

TEST_P(Flows, Play) {
  const Flow& flow = FlowTable()[GetParam().flow];
  PlayOptions o;
  o.window = GetParam().window;
  o.ints = flow.stored;
  Playthrough p(o);
  std::string why;
  if (!p.Ready(why)) GTEST_SKIP() << why;
  p.Launch();
  flow.play(p);
}

std::vector<Case> AllCases() {
  std::vector<Case> out;
  for (bool window : {false, true})
    for (std::size_t i = 0; i < FlowTable().size(); ++i) out.push_back({i, window});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Screens, Flows, ::testing::ValuesIn(AllCases()), [](const auto& test) {
  return std::string(test.param.window ? "Window_" : "Headless_") + FlowTable()[test.param.flow].name;
});

}  // namespace
}  // namespace lbtest
