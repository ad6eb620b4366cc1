// The intro as a player meets it: its video on screen in the window, then the start screen of
// the game, either after the video's three seconds or at once after a tap anywhere.
#include "Playthrough.h"

#include "IntroFrames.h"

#include <gtest/gtest.h>

namespace lbtest {
namespace {

struct IntroCase {
  const char* name;
  bool window;
  bool tap;
};

class Intro : public ::testing::TestWithParam<IntroCase> {};

TEST_P(Intro, PlaysThenHandsOverToTheStartScreen) {
  PlayOptions o;
  o.window = GetParam().window;
  o.scene = "IntroScene";
  Playthrough p(o);
  std::string why;
  if (!p.Ready(why)) GTEST_SKIP() << why;
  p.Launch();
  p.Seconds(0.5);
  EXPECT_EQ(p.world().activeSceneName(), "IntroScene");
  EXPECT_FALSE(p.Shown("Canvas/PlayBtn"));
  if (o.window) {
    // A picture of the video fills the window: the sky near its top, as the generator drew it.
    const glm::ivec2 at{o.screen.x / 2, o.screen.y / 20};
    glm::ivec3 rgb{0};
    ASSERT_TRUE(p.Pixel(at, rgb));
    const auto sky = lb::intro::SkyColour((float(at.y) + 0.5f) / float(o.screen.y));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[k], int(sky[std::size_t(k)]), 16) << "channel " << k;
  }
  const std::size_t before = p.EventCount();
  if (GetParam().tap) {
    p.TapAt(glm::vec2(o.screen) * 0.5f);
    ASSERT_TRUE(p.WaitUntil([&] { return p.world().activeSceneName() == "GameScene"; }, 0.2))
        << "the tap did not skip the intro";
  } else {
    p.Seconds(2.3);
    EXPECT_EQ(p.world().activeSceneName(), "IntroScene") << "the intro ended before its video";
    ASSERT_TRUE(p.WaitUntil([&] { return p.world().activeSceneName() == "GameScene"; }, 0.5))
        << "the intro never handed over";
  }
  ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/PlayBtn"); }, 1.0)) << "no start screen after the intro";
  std::vector<std::string> ops;
  for (std::size_t i = before; i < p.events().lines.size(); ++i)
    if (p.events().lines[i]["event"] == "video") ops.push_back(p.events().lines[i]["op"]);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0], GetParam().tap ? "stop" : "end");
  // The tap that skipped the intro started no run in the game that followed.
  EXPECT_EQ(p.State(), "Prepare");
}

INSTANTIATE_TEST_SUITE_P(Intro, Intro,
                         ::testing::Values(IntroCase{"Headless_Waits", false, false},
                                           IntroCase{"Headless_Tap", false, true},
                                           IntroCase{"Window_Waits", true, false}, IntroCase{"Window_Tap", true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace lbtest
