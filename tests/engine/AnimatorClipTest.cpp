// Animator clips: key sampling (linear, smooth, clamped, looped), `next` chains, restarts on
// entry, the alpha factor over authored colours, and the bounded trigger history.
#include "platform/GameObject.h"
#include "platform/Presentation.h"
#include "platform/World.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace lb;
using nlohmann::json;

namespace {

// 1/32 s frames add up exactly, so clip times in the cases below are exact.
constexpr double kDt = 1.0 / 32.0;

class AnimatorClips : public ::testing::Test {
protected:
  void SetUp() override { RegisterEngineComponents(); }

  // An object at local position (1, 2, 3), scale (3, 3, 3), with an animator of `states` and
  // `clips`, plus an Image and a Text whose authored alphas are 0.5 and 0.8.
  Animator* Make(const json& states, const json& clips, const json& transitions = json::array()) {
    json obj = {{"name", "Thing"},
                {"position", {1, 2, 3}},
                {"scale", {3, 3, 3}},
                {"components",
                 {{{"type", "Animator"}, {"states", states}, {"clips", clips}, {"transitions", transitions}},
                  {{"type", "Image"}, {"color", {1, 1, 1, 0.5}}},
                  {{"type", "Text"}, {"color", {1, 1, 1, 0.8}}}}}};
    EXPECT_TRUE(world.LoadSceneData("S", {{"objects", {obj}}}));
    thing = world.Find("Thing");
    Frames(1);
    return thing->GetComponent<Animator>();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.RunFrame(input, kDt);
  }
  Transform* T() const { return thing->transform(); }
  float RotZ() const {
    // Signed angle about z of the local rotation (the cases rotate about z only).
    glm::vec3 right = T()->localRotation() * glm::vec3(1, 0, 0);
    return glm::degrees(std::atan2(right.y, right.x));
  }

  World world;
  InputState input;
  GameObject* thing = nullptr;
};

struct SampleCase {
  const char* name;
  const char* clips;  // JSON array of clips
  const char* play;   // state played after the first frame
  int frames;         // frames of 1/32 s after Play
  float timeScale;
  const char* state;   // expected current state
  glm::vec3 scale;     // expected local scale ((3,3,3) when no clip writes it)
  glm::vec3 position;  // expected local position ((1,2,3) when untouched)
  float rotZ;          // expected degrees about z
};

const SampleCase kSampleCases[] = {
    {"LinearBetweenKeys",
     R"([{"state":"Pop","scale":[[0,[0,0,0]],[1,[2,2,2]]]}])",
     "Pop",
     16,
     1,
     "Pop",
     {1, 1, 1},
     {1, 2, 3},
     0},
    {"SmoothBetweenKeys",
     R"([{"state":"Pop","ease":"smooth","scale":[[0,[0,0,0]],[1,[2,2,2]]]}])",
     "Pop",
     8,
     1,
     "Pop",
     {0.3125f, 0.3125f, 0.3125f},
     {1, 2, 3},
     0},
    {"ClampedBeforeFirstKey",
     R"([{"state":"Pop","scale":[[0.5,[1,1,1]],[1,[3,3,3]]]}])",
     "Pop",
     8,
     1,
     "Pop",
     {1, 1, 1},
     {1, 2, 3},
     0},
    {"ClampedAfterLastKey",
     R"([{"state":"Pop","length":2,"scale":[[0,[0,0,0]],[1,[2,2,2]]]}])",
     "Pop",
     48,
     1,
     "Pop",
     {2, 2, 2},
     {1, 2, 3},
     0},
    {"LoopWraps",
     R"([{"state":"Pop","loop":true,"length":1,"scale":[[0,[0,0,0]],[1,[2,2,2]]]}])",
     "Pop",
     40,
     1,
     "Pop",
     {0.5f, 0.5f, 0.5f},
     {1, 2, 3},
     0},
    {"NextStartsWhenTheClipEnded",
     R"([{"state":"Pop","length":0.5,"next":"Idle","scale":[[0,[0,0,0]],[0.5,[1,1,1]]]},
         {"state":"Idle","loop":true,"length":1,"scale":[[0,[5,5,5]],[1,[6,6,6]]]}])",
     "Pop",
     24,
     1,
     "Idle",
     {5.25f, 5.25f, 5.25f},
     {1, 2, 3},
     0},
    {"NextWithoutClipKeepsTheLastPose",
     R"([{"state":"Pop","length":0.5,"next":"Idle","scale":[[0,[0,0,0]],[0.5,[1,1,1]]]}])",
     "Pop",
     19,
     1,
     "Idle",
     {1, 1, 1},
     {1, 2, 3},
     0},
    {"PositionIsAnOffsetFromWake",
     R"([{"state":"Pop","position":[[0,[0,0,0]],[1,[0,4,0]]]}])",
     "Pop",
     16,
     1,
     "Pop",
     {3, 3, 3},
     {1, 4, 3},
     0},
    {"RotationZOnTopOfTheWakeRotation",
     R"([{"state":"Pop","rotationZ":[[0,0],[1,90]]}])",
     "Pop",
     16,
     1,
     "Pop",
     {3, 3, 3},
     {1, 2, 3},
     45},
    {"GameTimeStopsWithTheTimeScale",
     R"([{"state":"Pop","scale":[[0,[0,0,0]],[1,[2,2,2]]]}])",
     "Pop",
     16,
     0,
     "Pop",
     {0, 0, 0},
     {1, 2, 3},
     0},
    {"UnscaledRunsOnRealTime",
     R"([{"state":"Pop","unscaled":true,"scale":[[0,[0,0,0]],[1,[2,2,2]]]}])",
     "Pop",
     16,
     0,
     "Pop",
     {1, 1, 1},
     {1, 2, 3},
     0},
    {"StateWithoutClipLeavesTheObject",
     R"([{"state":"Pop","scale":[[0,[0,0,0]],[1,[2,2,2]]]}])",
     "Idle",
     16,
     1,
     "Idle",
     {3, 3, 3},
     {1, 2, 3},
     0},
};

class AnimatorSampling : public AnimatorClips, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(AnimatorSampling, WritesTheSampledPose) {
  const SampleCase& c = GetParam();
  Animator* a = Make({"Idle", "Pop"}, json::parse(c.clips));
  world.SetTimeScale(c.timeScale);
  a->Play(c.play);
  Frames(c.frames);
  EXPECT_EQ(a->CurrentState(), c.state);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(T()->localScale()[i], c.scale[i], 1e-4f) << "scale " << i;
    EXPECT_NEAR(T()->localPosition()[i], c.position[i], 1e-4f) << "position " << i;
  }
  EXPECT_NEAR(RotZ(), c.rotZ, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnimatorSampling, ::testing::ValuesIn(kSampleCases),
                         [](const auto& test) { return std::string(test.param.name); });

const char* kPopClip = R"([{"state":"Pop","length":1,"scale":[[0,[0,0,0]],[1,[2,2,2]]]}])";

TEST_F(AnimatorClips, EnteringAStateRestartsItsClip) {
  Animator* a = Make({"Idle", "Pop"}, json::parse(kPopClip), {{{"from", "Idle"}, {"trigger", "go"}, {"to", "Pop"}}});
  a->Play("Pop");
  Frames(16);
  a->Play("Pop");  // the score label pops again on every new score
  Frames(4);
  EXPECT_NEAR(T()->localScale().x, 0.25f, 1e-4f);
  a->Play("Idle");
  a->SetTrigger("go");
  Frames(8);
  EXPECT_EQ(a->CurrentState(), "Pop");
  EXPECT_NEAR(T()->localScale().x, 0.5f, 1e-4f);
}

TEST_F(AnimatorClips, ATriggerSetEveryFrameThroughAnyDoesNotRestartTheClip) {
  Animator* a = Make({"Still", "Pulse"}, json::parse(R"([{"state":"Pulse","loop":true,"length":4,
                                                          "scale":[[0,[0,0,0]],[4,[8,8,8]]]}])"),
                     {{{"from", "Any"}, {"trigger", "activate"}, {"to", "Pulse"}},
                      {{"from", "Any"}, {"trigger", "deactivate"}, {"to", "Still"}}});
  a->SetTrigger("activate");
  for (int i = 0; i < 100; ++i) {
    a->SetTrigger("activate");
    Frames(1);
  }
  EXPECT_EQ(a->CurrentState(), "Pulse");
  // The pulse has run for all 100 frames since the first trigger entered it.
  EXPECT_NEAR(T()->localScale().x, 2.0f * float(100 * kDt), 1e-3f);
  EXPECT_TRUE(a->PendingTriggers().empty());
  a->SetTrigger("deactivate");
  Frames(1);
  EXPECT_EQ(a->CurrentState(), "Still");
}

TEST_F(AnimatorClips, AlphaScalesTheAuthoredAlpha) {
  Animator* a = Make({"Idle", "Fade"}, json::parse(R"([{"state":"Fade","alpha":[[0,0],[1,1]]}])"));
  auto* image = thing->GetComponent<Image>();
  auto* text = thing->GetComponent<Text>();
  a->Play("Fade");
  Frames(16);
  EXPECT_NEAR(image->color.a, 0.25f, 1e-4f);
  EXPECT_NEAR(text->color.a, 0.4f, 1e-4f);
  EXPECT_EQ(image->color.r, 1.0f);  // only alpha is animated
  // The game sets a new colour mid-fade: its alpha becomes the authored one.
  image->color = {0, 1, 0, 1};
  Frames(8);
  EXPECT_NEAR(image->color.a, 0.75f, 1e-4f);
  Frames(20);
  EXPECT_NEAR(image->color.a, 1.0f, 1e-4f);
  EXPECT_NEAR(text->color.a, 0.8f, 1e-4f);  // never pushed past what was authored
}

TEST_F(AnimatorClips, InactiveObjectsAreNotSampled) {
  Animator* a = Make({"Idle", "Pop"}, json::parse(kPopClip));
  a->Play("Pop");
  thing->SetActive(false);
  Frames(8);
  EXPECT_EQ(T()->localScale(), glm::vec3(3.0f));
}

TEST_F(AnimatorClips, HistoryKeepsTheLatestEntriesAndPendingHasNoDuplicates) {
  Animator* a = Make({"Idle"}, json::array());
  for (int i = 0; i < 100; ++i) a->SetTrigger(std::to_string(i % 70).insert(0, 1, 't'));
  ASSERT_EQ(a->TriggerHistory().size(), Animator::kHistoryLimit);
  EXPECT_EQ(a->TriggerHistory().front(), "t36");
  EXPECT_EQ(a->TriggerHistory().back(), "t29");
  // No transition takes them, so each stays pending once.
  EXPECT_EQ(a->PendingTriggers().size(), 70u);
  a->ResetTrigger("t5");
  EXPECT_EQ(a->PendingTriggers().size(), 69u);
}

TEST_F(AnimatorClips, KeysOutOfOrderAreSortedAndAMalformedKeyFailsTheLoad) {
  Animator* a = Make({"Idle", "Pop"}, json::parse(R"([{"state":"Pop","scale":[[1,[2,2,2]],[0,[0,0,0]]]}])"));
  ASSERT_EQ(a->clips.size(), 1u);
  a->Play("Pop");
  Frames(16);
  // Keys given out of order are sorted, not dropped.
  EXPECT_NEAR(T()->localScale().x, 1.0f, 1e-4f);

  test::LogCapture log;
  const json bad = {
      {"name", "Other"},
      {"components", {{{"type", "Animator"}, {"clips", json::parse(R"([{"state":"Pop","rotationZ":[[0,"x"]]}])")}}}}};
  EXPECT_FALSE(world.LoadSceneData("Bad", {{"objects", {bad}}}));
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("scenes/Bad.json: Other: Animator.clips: expected a key [time, value]")) << log.lines[0];
  EXPECT_EQ(world.Find("Other"), nullptr);
  EXPECT_EQ(world.Find("Thing"), thing);
}

}  // namespace
