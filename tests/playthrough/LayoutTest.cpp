// The screens at phone, tablet, landscape and narrow sizes: in every arrangement a player can
// reach, no two visible elements overlap and none is cut off by the window's edge.
#include "Playthrough.h"

#include "backends/headless/NullRenderer.h"
#include "platform/Interface.h"
#include "platform/Presentation.h"
#include "ui/CharacterScroller.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace lbtest {
namespace {

// One screen to measure and the way to it. `elements` must not hold both an element and something
// inside it, since a child lies over its parent and would count as an overlap. That is why the
// header's parts and the game over panel's parts have arrangements of their own, while "Run" and
// "GameOver" list the header or panel as a whole.
struct Arrangement {
  const char* name;
  // Integers handed to the game's options before the launch, for states that input alone would be
  // slow to reach or that change where a button leads.
  std::map<std::string, int> stored;
  /// Brings the arrangement up through the game's input.
  std::function<void(Playthrough&)> reach;
  /// Elements that must keep clear of each other (those hidden in it are skipped).
  std::vector<std::string> elements;
  /// The desktop's own ads in place of none.
  bool houseAds = false;
};

// Shared by the start and game over arrangements, which both show the row. A button added to the
// row has to be listed here to be measured.
const std::vector<std::string> kMenuRow = {"Canvas/MenuButtons/SettingsBtn",    "Canvas/MenuButtons/SongsBtn",
                                           "Canvas/MenuButtons/LeaderboardBtn", "Canvas/MenuButtons/ShareBtn",
                                           "Canvas/MenuButtons/RateBtn",        "Canvas/MenuButtons/MoreBtn"};

// `a` is taken by value, so the caller's list stays as it was and the joined copy is returned.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A fixed 1.2 s of game time for the screen to come to rest before its rectangles are read.
void Settle(Playthrough& p) { p.Seconds(1.2); }

// Starts a run and leaves it without input until it is lost. A failed ASSERT here returns from
// this helper alone: the failure is recorded, but a caller such as "Share" still goes on to its
// own taps.
void LoseLayoutRun(Playthrough& p) {
  ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
  ASSERT_TRUE(p.WaitUntil([&] { return p.State() == "GameOver"; }, 240)) << "the run never ended";
  Settle(p);
}

const std::vector<Arrangement>& Arrangements() {
  const std::vector<std::string> start = With(
      {"Canvas/Header", "Canvas/Title/Name", "Canvas/Title/Tagline", "Canvas/DailyRewardBtn",
       "CharacterSelection/UI/TotalCoins", "CharacterSelection/UI/Price", "CharacterSelection/UI/SelectButton",
       "CharacterSelection/UI/UnlockButton", "CharacterSelection/UI/LockButton", "CharacterSelection/UI/TapToPlay",
       "CharacterSelection/UI/TapToUnlock", "CharacterSelection/UI/NotEnoughCoins", "CharacterSelection/UI/LockImage"},
      kMenuRow);
  static const std::vector<Arrangement> table = {
      {"Start", {}, [](Playthrough& p) { Settle(p); }, start},
      // Swiped to: the carousel starts on an owned character.
      {"StartWithALockedCharacter",
       {},
       [](Playthrough& p) {
         p.Drag({350.0f, 480.0f}, {190.0f, 480.0f}, 5);
         Settle(p);
       },
       start},
      {"Header",
       {},
       [](Playthrough& p) { Settle(p); },
       {"Canvas/Header/BestIcon", "Canvas/Header/BestScore", "Canvas/Header/CoinIcon", "Canvas/Header/CoinText"}},
      {"Run",
       {},
       [](Playthrough& p) {
         ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
         p.Frames(2);
       },
       {"Canvas/Header", "Canvas/Score", "Canvas/PauseBtn"}},
      {"GameOver",
       {},
       LoseLayoutRun,
       With({"Canvas/Header", "Canvas/Score", "Canvas/NewBestScore", "Canvas/GameOverPanel", "Canvas/RestartBtn",
             "Canvas/WatchAdBtn", "Canvas/DailyRewardBtn"},
            kMenuRow),
       true},
      {"RewardedHouseAd",
       {},
       [](Playthrough& p) {
         LoseLayoutRun(p);
         ASSERT_TRUE(p.Tap("Canvas/WatchAdBtn"));
         p.Seconds(5.5);
       },
       {"HouseAd/AdBadge", "HouseAd/Time", "HouseAd/SkipBtn", "HouseAd/Card/Title", "HouseAd/Card/Tagline",
        "HouseAd/Card/Pitch", "HouseAd/Card/CtaBtn"},
       true},
      {"PlainHouseAd",
       {{"GAMEOVER_COUNT", 3}},
       LoseLayoutRun,
       {"HouseAd/AdBadge", "HouseAd/Time", "HouseAd/CloseBtn", "HouseAd/Card/Title", "HouseAd/Card/Tagline",
        "HouseAd/Card/Pitch", "HouseAd/Card/CtaBtn"},
       true},
      {"GameOverPanel",
       {},
       LoseLayoutRun,
       {"Canvas/GameOverPanel/Heading", "Canvas/GameOverPanel/ScoreCaption", "Canvas/GameOverPanel/GameOverScore",
        "Canvas/GameOverPanel/BestCaption", "Canvas/GameOverPanel/GameOverBest", "Canvas/GameOverPanel/ShareScoreBtn"}},
      {"Share",
       {},
       [](Playthrough& p) {
         LoseLayoutRun(p);
         ASSERT_TRUE(p.Tap("Canvas/GameOverPanel/ShareScoreBtn"));
         p.Frames(2);
       },
       [] {
         std::vector<std::string> v;
         for (const char* e : {"Heading", "Container", "Links/StoreBtn", "Links/FacebookBtn", "Links/TwitterBtn",
                               "Links/MailBtn", "Toolbar/FormatBtn", "Toolbar/ShareNowBtn", "Toolbar/CloseShareBtn"})
           v.push_back(std::string("Canvas/ShareUI/Panel/") + e);
         return v;
       }()},
      {"Settings",
       {},
       [](Playthrough& p) {
         ASSERT_TRUE(p.Tap("Canvas/MenuButtons/SettingsBtn"));
         Settle(p);
       },
       {"Canvas/SettingsUI/Panel/Heading", "Canvas/SettingsUI/Panel/SoundLabel", "Canvas/SettingsUI/Panel/SoundOnBtn",
        "Canvas/SettingsUI/Panel/MusicLabel", "Canvas/SettingsUI/Panel/MusicOnBtn",
        "Canvas/SettingsUI/Panel/CloseBtn"}},
      {"Songs",
       {},
       [](Playthrough& p) {
         ASSERT_TRUE(p.Tap("Canvas/MenuButtons/SongsBtn"));
         Settle(p);
       },
       {"Popups/PopupSongs/Panel/Heading", "Popups/PopupSongs/Panel/CloseBtn", "Popups/PopupSongs/Panel/Song0",
        "Popups/PopupSongs/Panel/Song1", "Popups/PopupSongs/Panel/Song2"}},
      {"RateUs",
       {},
       [](Playthrough& p) {
         ASSERT_TRUE(p.Tap("Canvas/MenuButtons/RateBtn"));
         Settle(p);
       },
       {"Popups/PopupRateUs/Panel/Heading", "Popups/PopupRateUs/Panel/Body", "Popups/PopupRateUs/Panel/CloseBtn",
        "Popups/PopupRateUs/Panel/Star0", "Popups/PopupRateUs/Panel/Star4", "Popups/PopupRateUs/Panel/RateNow",
        "Popups/PopupRateUs/Panel/Later"}},
      {"Pause",
       {},
       [](Playthrough& p) {
         ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
         p.Frames(2);
         p.Press(lb::Key::Escape);
         Settle(p);
       },
       {"Popups/PopupPause/Panel/Heading", "Popups/PopupPause/Panel/CloseBtn", "Popups/PopupPause/Panel/Resume",
        "Popups/PopupPause/Panel/Restart", "Popups/PopupPause/Panel/Home"}},
      {"Quit",
       {},
       [](Playthrough& p) {
         p.Press(lb::Key::Escape);
         Settle(p);
       },
       {"Popups/PopupQuit/Panel/Heading", "Popups/PopupQuit/Panel/CloseBtn", "Popups/PopupQuit/Panel/Yes",
        "Popups/PopupQuit/Panel/No"}},
      {"Reward",
       {},
       [](Playthrough& p) {
         ASSERT_TRUE(p.Tap("Canvas/DailyRewardBtn"));
         // Done and closable: the close line shows, and stays clear of the countdown below it.
         ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RewardUI/Hint"); }, 20));
       },
       {"Canvas/RewardUI/Congrats", "Canvas/RewardUI/Reward", "Canvas/RewardUI/Hint", "Canvas/DailyRewardBtn"}},
      // No server is started: the screen settles on its no-answer state (or on the rows, should
      // one answer at the default address); the elements of whichever is hidden are skipped.
      {"Ranking",
       {{"AcceptedPrivacy", 1}},
       [](Playthrough& p) {
         ASSERT_TRUE(p.Tap("Canvas/MenuButtons/LeaderboardBtn"));
         const std::string panel = "PopupRanking/Screen/Panel/";
         ASSERT_TRUE(p.WaitUntil([&] { return p.Shown(panel + "NoAnswer") || p.Shown(panel + "List"); }, 20));
       },
       [] {
         std::vector<std::string> v;
         for (const char* e : {"Heading", "PlayerName", "EditNameBtn", "CloseBtn", "Me", "NoAnswer/Message",
                               "NoAnswer/Body", "NoAnswer/RetryBtn"})
           v.push_back(std::string("PopupRanking/Screen/Panel/") + e);
         // Appended, not "literal" + to_string(i): GCC 12 at -O3 misreads that as an overflow.
         for (int i = 0; i < 10; ++i)
           v.push_back(std::string("PopupRanking/Screen/Panel/List/Content/Row").append(std::to_string(i)));
         return v;
       }()},
      // The name dialog over the ranking screen: a login prompt's two fields take the same places.
      {"Dialog",
       {{"AcceptedPrivacy", 1}},
       [](Playthrough& p) {
         ASSERT_TRUE(p.Tap("Canvas/MenuButtons/LeaderboardBtn"));
         p.Frames(2);
         ASSERT_TRUE(p.Tap("PopupRanking/Screen/Panel/EditNameBtn"));
         p.Frames(1);
       },
       [] {
         std::vector<std::string> v;
         for (const char* e : {"Title", "Message", "Field0", "Buttons/Button0", "Buttons/Button1"})
           v.push_back(std::string("NativeDialogs/Dialog/Panel/") + e);
         return v;
       }()},
      // The privacy page's own elements; the web view over it is the platform's, not laid out here.
      {"Privacy",
       {},
       [](Playthrough& p) {
         ASSERT_TRUE(p.Tap("Canvas/MenuButtons/LeaderboardBtn"));
         p.Frames(3);
       },
       {"PopupPrivacy/Screen/Heading", "PopupPrivacy/Screen/CloseBtn", "PopupPrivacy/Screen/DeclineBtn",
        "PopupPrivacy/Screen/AcceptBtn", "PopupPrivacy/Screen/Fallback/Line0", "PopupPrivacy/Screen/Fallback/Line2",
        "PopupPrivacy/Screen/Fallback/Line3", "PopupPrivacy/Screen/Fallback/Line4",
        "PopupPrivacy/Screen/Fallback/Line6"}},
  };
  return table;
}

// An index into Arrangements() together with a window size in pixels; the two also make up the
// test's name.
struct LayoutCase {
  std::size_t arrangement;
  glm::ivec2 screen;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

bool Overlap(const lb::PixelRect& a, const lb::PixelRect& b) {
  // The shared area runs from the larger of the two top left corners to the smaller of the two
  // bottom right ones. If the rectangles are apart, a difference is negative. With a 100 wide at x
  // 0, b at x 99 shares 1 pixel and passes, while b at x 98 shares 2 and overlaps if the heights
  // do too.
  const glm::vec2 lo = glm::max(a.topLeft, b.topLeft);
  const glm::vec2 hi = glm::min(a.topLeft + a.size, b.topLeft + b.size);
  // A pixel of touching is no overlap.
  return hi.x - lo.x > 1.0f && hi.y - lo.y > 1.0f;
}

// Drops the fractions, so 10.6 prints as 10, and a rectangle reported as cut off may look up to a
// pixel better than it is. Four ints of at most 11 characters and the punctuation fit in the 64
// bytes.
std::string Describe(const lb::PixelRect& r) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "(%d,%d %dx%d)", int(r.topLeft.x), int(r.topLeft.y), int(r.size.x),
                int(r.size.y));
  return buffer;
}

TEST_P(Layout, NothingOverlapsOrIsCutOff) {
  const Arrangement& a = Arrangements()[GetParam().arrangement];
  PlayOptions o;
  o.screen = GetParam().screen;
  // The options have to be complete before the Playthrough is built from them on the next lines.
  o.ints = a.stored;
  o.houseAds = a.houseAds;
  Playthrough p(o);
  p.Launch();
  a.reach(p);
  std::vector<std::pair<std::string, lb::PixelRect>> shown;
  for (const std::string& path : a.elements) {
    // Checked before visibility, so a renamed or misspelt path fails the test instead of passing
    // as a hidden element.
    ASSERT_NE(p.Find(path), nullptr) << "no element " << path;
    if (!p.Shown(path)) continue;
    shown.emplace_back(path, *p.world().interface().ScreenRect(*p.Find(path)));
  }
  // Two is the least that forms a pair. Without this, an arrangement that never came up would have
  // everything skipped and pass.
  ASSERT_GE(shown.size(), 2u) << "the arrangement shows almost nothing";
  const glm::vec2 screen(o.screen);
  // One pixel of slack on each side absorbs rounding: in a 540 wide window a right edge at 541
  // passes and one at 542 fails.
  for (const auto& [path, r] : shown)
    EXPECT_TRUE(r.topLeft.x >= -1.0f && r.topLeft.y >= -1.0f && r.topLeft.x + r.size.x <= screen.x + 1.0f &&
                r.topLeft.y + r.size.y <= screen.y + 1.0f)
        << path << " " << Describe(r) << " is cut off";
  // `j` starts after `i`, so each pair is compared once and no element with itself; six visible
  // elements give 15 comparisons.
  for (std::size_t i = 0; i < shown.size(); ++i)
    for (std::size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(Overlap(shown[i].second, shown[j].second))
          << shown[i].first << " " << Describe(shown[i].second) << " overlaps " << shown[j].first << " "
          << Describe(shown[j].second);
}

std::vector<LayoutCase> AllLayoutCases() {
  std::vector<LayoutCase> out;
  // Every arrangement runs at each of the four sizes, so the 18 entries make 72 tests and a new
  // entry adds four.
  for (glm::ivec2 screen : {glm::ivec2(540, 960), glm::ivec2(1080, 1920), glm::ivec2(960, 540), glm::ivec2(360, 800)})
    for (std::size_t i = 0; i < Arrangements().size(); ++i) out.push_back({i, screen});
  return out;
}

// Joins arrangement and size, as in "Start_540x960". Arrangement names must therefore be unique
// and free of characters that a test name does not allow.
INSTANTIATE_TEST_SUITE_P(Sizes, Layout, ::testing::ValuesIn(AllLayoutCases()), [](const auto& test) {
  char size[32];
  std::snprintf(size, sizeof size, "_%dx%d", test.param.screen.x, test.param.screen.y);
  return Arrangements()[test.param.arrangement].name + std::string(size);
});

// The carousel as the start screen first shows it, before any drag: the chosen character stands
// in front and every other one is drawn smaller beside it, never larger.
TEST(Carousel, TheOtherCharactersStartSmallerThanTheChosenOne) {
  Playthrough p;
  p.Launch();
  // Asked for after the launch, as the carousel comes with the game's scene, and used only while
  // `p` is alive.
  const Marvolt::CharacterScroller* carousel = Marvolt::CharacterScroller::Instance();
  ASSERT_NE(carousel, nullptr);
  const lb::GameObject* current = carousel->CurrentCharacter();
  ASSERT_NE(current, nullptr);
  // The scale with those of the parents included, so copies under differently scaled parents still
  // compare fairly.
  const float front = current->transform()->lossyScale().x;
  // With just the chosen character there would be nothing to compare and the loop would pass
  // unseen.
  ASSERT_GE(carousel->Copies().size(), 2u);
  for (const auto& copy : carousel->Copies()) {
    // Passes over empty handles and the chosen character, which is not smaller than itself and
    // would fail the strict comparison below.
    if (!copy || copy.Get() == current) continue;
    EXPECT_LT(copy->transform()->lossyScale().x, front) << copy->name();
  }
}

// Texts are not wrapped, so a line longer than its popup runs out over the edges. The empty song
// list's line is the longest of the songs popup; the headless measure is a little narrower than
// the window's font, so a line it finds too wide is too wide on screen too.
TEST(Texts, TheSongsPopupLinesFitInsideThePanel) {
  for (glm::ivec2 screen : {glm::ivec2(540, 960), glm::ivec2(360, 800), glm::ivec2(960, 540)}) {
    PlayOptions o;
    o.screen = screen;
    Playthrough p(o);
    p.Launch();
    ASSERT_TRUE(p.Tap("Canvas/MenuButtons/SongsBtn"));
    Settle(p);
    const std::string panel = "Popups/PopupSongs/Panel";
    ASSERT_TRUE(p.Shown(panel + "/Mine/Empty")) << "the list without songs of the player's own says so";
    const float panelWidth = p.world().interface().ScreenRect(*p.Find(panel))->size.x;
    const float scale = std::min(screen.x / 1080.0f, screen.y / 1920.0f);
    std::vector<lb::Text*> texts;
    p.Find(panel)->GetComponentsInChildren(texts);
    lb::NullRenderer measure;
    for (const lb::Text* t : texts)
      EXPECT_LE(measure.MeasureText(t->text, t->fontSize * scale).x, panelWidth)
          << "\"" << t->text << "\" runs out of the songs popup at " << screen.x << "x" << screen.y;
  }
}

}  // namespace
}  // namespace lbtest
