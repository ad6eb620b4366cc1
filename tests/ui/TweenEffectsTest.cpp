// Tween effects: the slide-in once and repeating, the gift button's day-of-month rule, the
// pulse's legs, the spinner per frame, the splash's self-removal and the intro's scene change.
#include "support/GameFixture.h"

#include "backends/headless/ManualClock.h"
#include "platform/Clock.h"
#include "platform/Interface.h"
#include "platform/Presentation.h"
#include "platform/Tween.h"
#include "ui/CircleSpin.h"
#include "ui/Splash.h"
#include "ui/SplashCS.h"
#include "ui/TweenObj.h"
#include "ui/TweenObj_Scale.h"

using namespace lb;
using namespace Marvolt;

namespace {

// Gives the world a manual clock, so a test can choose the calendar date, while slides and pulses
// follow the game time that frames advance. The world holds a pointer to the clock, which is why
// the clock is a member of the fixture.
class TweenEffectsTest : public lbtest::GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    world->SetClock(&clock);
  }
  /// A slide-in object resting at (100, 200, 0), 300 below when off-screen.
  GameObject* SlideIn(const std::string& name, bool repeat, float delay = 0.2f) {
    GameObject* o = world->CreateGameObject(name);
    o->transform()->SetPosition({100, 200, 0});
    o->AddComponent<Image>();
    o->AddComponent<Button>();
    auto* t = o->AddComponent<TweenObj>();
    // The offset, delay and repeat flag must be set before the first frame runs, because that
    // frame already moves the object off-screen by DeltaPos.
    t->DeltaPos = {0, -300, 0};
    t->DealyTime = delay;
    t->repeat = repeat;
    return o;
  }
  /// Runs frames until the frame that starts at game time `t` has run.
  void RunUntil(double t) {
    while (world->time().time < t - 1e-9) Frame();
  }
  // The month has 31 days, so each day used by the gift cases is a real date.
  void SetDay(int day) { clock.SetUtcTicks(TicksFromCivil({2026, 7, day, 12, 0, 0, 0})); }
  ManualClock clock;
};

const glm::vec3 kRest{100, 200, 0};
// The resting place plus DeltaPos: 200 - 300 = -100 on the y axis.
const glm::vec3 kOff{100, -100, 0};

TEST_F(TweenEffectsTest, SlidesInOnceAfterTheDelayAndStays) {
  GameObject* o = SlideIn("Banner", false);
  Frame();  // first frame: off-screen, image hidden
  EXPECT_EQ(o->transform()->position(), kOff);
  EXPECT_FALSE(o->GetComponent<Image>()->enabled());
  RunUntil(0.2);
  EXPECT_TRUE(o->GetComponent<Image>()->enabled());
  EXPECT_TRUE(Tween::IsMoving(*o));
  RunUntil(0.7);
  // The slide starts at 0.2 s and takes 0.5 s, so it must be exactly at rest at 0.7 s, not merely
  // close. The later check shows that nothing moves it again.
  EXPECT_EQ(o->transform()->position(), kRest);
  RunUntil(2.0);
  EXPECT_EQ(o->transform()->position(), kRest);
}

TEST_F(TweenEffectsTest, RepeatingSlidesInAndOutEverySpeedSeconds) {
  GameObject* o = SlideIn("Banner", true);
  // In at 0.2, out at 0.4 (DealyTime after that start), then a leg of 0.5 s each.
  RunUntil(0.9);
  // The slide out that began at 0.4 s replaced the unfinished slide in and ends here. From then on
  // the direction changes every 0.5 s: in by 1.4, out by 1.9, in by 2.4.
  EXPECT_EQ(o->transform()->position(), kOff);
  RunUntil(1.4);
  EXPECT_EQ(o->transform()->position(), kRest);
  RunUntil(1.9);
  EXPECT_EQ(o->transform()->position(), kOff);
  RunUntil(2.4);
  EXPECT_EQ(o->transform()->position(), kRest);
}

TEST_F(TweenEffectsTest, DisappearSlidesOut) {
  GameObject* o = SlideIn("Banner", false, 0.0f);
  RunUntil(1.0);
  ASSERT_EQ(o->transform()->position(), kRest);
  // Called at 1.0 s with the object at rest. The slide out needs 0.5 s, so checking at 1.6 s
  // leaves a few frames to spare.
  o->GetComponent<TweenObj>()->DisappearImage();
  RunUntil(1.6);
  EXPECT_EQ(o->transform()->position(), kOff);
}

// A lastLogin of 0 means that no login day is stored at all, as the test then skips writing the
// preference.
struct GiftCase {
  int lastLogin;
  int day;
  bool disabled;
};

class GiftButtonRule : public TweenEffectsTest, public ::testing::WithParamInterface<GiftCase> {};

// The button is disabled when the stored day of the month is the same as or later than today's.
// Months are not considered: a login on the 15th still blocks the 1st, although that may be the
// following month, and frees the 16th.
TEST_P(GiftButtonRule, ComparesDaysOfTheMonthOnly) {
  if (GetParam().lastLogin) prefs.SetInt("LastLogin", GetParam().lastLogin);
  SetDay(GetParam().day);
  GameObject* o = SlideIn("GiftButton", false);
  RunUntil(1.0);
  EXPECT_EQ(o->GetComponent<Button>()->interactable, !GetParam().disabled);
  EXPECT_EQ(o->transform()->position(), GetParam().disabled ? kOff : kRest);
  EXPECT_EQ(o->GetComponent<Image>()->enabled(), !GetParam().disabled);
}

INSTANTIATE_TEST_SUITE_P(Days, GiftButtonRule,
                         ::testing::Values(GiftCase{0, 1, false}, GiftCase{0, 31, false}, GiftCase{15, 1, true},
                                           GiftCase{15, 15, true}, GiftCase{15, 16, false}, GiftCase{15, 31, false}));

TEST_F(TweenEffectsTest, GiftRuleReachedDuringTheWaitStopsTheSlide) {
  SetDay(10);
  GameObject* o = SlideIn("GiftButton", false);
  Frame(2);
  // Two frames are well inside the 0.2 s delay, so the login day appears after the first frame's
  // check but before the slide begins. The object must therefore stay off-screen.
  prefs.SetInt("LastLogin", 10);
  RunUntil(1.0);
  EXPECT_EQ(o->transform()->position(), kOff);
  // Only the first frame disables the button.
  EXPECT_TRUE(o->GetComponent<Button>()->interactable);
}

TEST_F(TweenEffectsTest, PulseAlternatesWithLegsTenPercentLonger) {
  GameObject* o = world->CreateGameObject("Pulse");
  o->AddComponent<TweenObj_Scale>();
  RunUntil(0.5);  // the first leg (0.55 s) is nearly done when the second begins
  // At constant speed the leg would have reached only 1 + 0.05 * 0.5 / 0.55 = 1.0455, outside the
  // tolerance, so this also checks that the leg slows down toward its end.
  EXPECT_NEAR(o->transform()->localScale().x, 1.05f, 2e-4f);
  EXPECT_TRUE(Tween::IsScaling(*o));
  RunUntil(1.0);
  EXPECT_NEAR(o->transform()->localScale().x, 1.0f, 2e-4f);
  RunUntil(1.5);
  EXPECT_NEAR(o->transform()->localScale().y, 1.05f, 2e-4f);
  // The pulse works on x and y only; z must remain exactly 1.
  EXPECT_EQ(o->transform()->localScale().z, 1.0f);
}

TEST_F(TweenEffectsTest, SpinnerTurnsPerFrame) {
  // The spinner turns one degree per frame whatever the frame length, so one second gives 30
  // degrees at 30 frames and 60 degrees at 60.
  for (int fps : {30, 60}) {
    GameObject* o = world->CreateGameObject("Spin" + std::to_string(fps));
    o->AddComponent<CircleSpin>();
    for (int i = 0; i < fps; ++i) world->RunFrame(input, 1.0 / fps);
    EXPECT_NEAR(o->transform()->localEulerAngles().z, float(fps), 1e-2f) << fps;
    world->DestroyImmediate(o);
  }
}

TEST_F(TweenEffectsTest, SplashGoesOneSecondAfterItsFirstFrame) {
  GameObject* o = world->CreateGameObject("Splash");
  o->AddComponent<Splash>();
  Ref<GameObject> handle = o;
  // The frame that starts at 29/30 s must leave the object alive. The next one starts at 1.0 s and
  // removes it.
  RunUntil(29.0 / 30.0);
  EXPECT_TRUE(handle);
  Frame();
  EXPECT_FALSE(handle);
}

TEST_F(TweenEffectsTest, IntroLoadsTheNextSceneAfterItsLength) {
  ASSERT_TRUE(world->LoadSceneData(
      "Intro", {{"objects",
                 {{{"name", "Intro"},
                   {"components", {{{"type", "SplashCS"}, {"videoLength", 0.5}, {"nextSceneName", "GameScene"}}}}}}}}));
  // The length of 0.5 s is 15 frames, so the frame starting at 14/30 s still belongs to the intro
  // and the following one changes the scene.
  RunUntil(14.0 / 30.0);
  EXPECT_EQ(world->activeSceneName(), "Intro");
  Frame();
  EXPECT_EQ(world->activeSceneName(), "GameScene");
}

}  // namespace
