// The difficulty mix: each template's weight over a run, no template twice in a row, the song's
// loud parts favouring their signature templates and quiet parts laying an earlier mix, and the
// scene's own mix laying every template of it, the moving hazards among them, in a long course.
#include "CourseFixture.h"
#include "course/DifficultyCurve.h"
#include "course/PlaneManager.h"
#include "course/PlaneScript.h"
#include "course/SegmentRandom.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace lb;
using namespace Marvolt;

namespace {

class DifficultyMix : public lbtest::CourseFixture {
protected:
  DifficultyCurve* Curve() { return PlaneManager::Instance()->GetComponent<DifficultyCurve>(); }
  SegmentWeight Weight(const char* name, std::vector<float> at, std::vector<float> weight) {
    SegmentWeight w;
    w.segment = world->Template(name);
    w.at = std::move(at);
    w.weight = std::move(weight);
    return w;
  }
  /// Three templates: one that fades, one that ramps in from 10 s to 40 s, one from 30 s on.
  void Fill(DifficultyCurve& c) {
    c.mix = {Weight("seg_open", {0, 60}, {3, 1}), Weight("seg_spikes", {10, 40}, {0, 2}),
             Weight("seg_gap_left", {30}, {1})};
    c.quietSetback = 20.0f;
  }
};

TEST_F(DifficultyMix, EachWeightFollowsItsRampOverTheRun) {
  DifficultyCurve c;
  Fill(c);
  struct Row {
    float runTime;
    float open, spikes, gap;
  };
  for (const Row& r : {Row{0, 3, 0, 0}, Row{10, 3 - 2.0f / 6, 0, 0}, Row{25, 3 - 5.0f / 6, 1, 0},
                       Row{30, 2, 4.0f / 3, 1}, Row{40, 3 - 4.0f / 3, 2, 1}, Row{60, 1, 2, 1}, Row{600, 1, 2, 1}}) {
    DifficultyCurve::Join join;
    join.runTime = r.runTime;
    const std::vector<float> w = c.Weights(join);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_NEAR(w[0], r.open, 1e-4f) << "at " << r.runTime << " s";
    EXPECT_NEAR(w[1], r.spikes, 1e-4f) << "at " << r.runTime << " s";
    EXPECT_NEAR(w[2], r.gap, 1e-4f) << "at " << r.runTime << " s";
  }
}

TEST_F(DifficultyMix, TheTemplateBeforeIsNeverDrawnUnlessItIsTheOnlyOneThatWeighs) {
  DifficultyCurve c;
  Fill(c);
  DifficultyCurve::Join join;
  join.runTime = 45.0f;
  join.previous = "seg_spikes";
  EXPECT_EQ(c.Weights(join)[1], 0.0f);
  EXPECT_GT(c.Weights(join)[0], 0.0f);
  // Alone in the mix at 5 s, the one template follows itself: the course goes on.
  join.runTime = 5.0f;
  join.previous = "seg_open";
  EXPECT_NEAR(c.Weights(join)[0], 3.0f - 1.0f / 6, 1e-4f);
  // Draws follow the weights: at 45 s after seg_open, spikes weigh 2 and the gap 1.
  join.runTime = 45.0f;
  std::map<std::string, int> drawn;
  for (int i = 0; i < 3000; ++i) {
    Random draw = SegmentRandom(7, 1, i, SegmentDraw::Template);
    ++drawn[c.Choose(join, draw)->name()];
  }
  EXPECT_EQ(drawn.count("seg_open"), 0u);
  EXPECT_NEAR(drawn["seg_spikes"] / 3000.0, 2.0 / 3.0, 0.03);
}

// A template is laid only at stretches where its take-off marks hold; when none that weighs
// holds at the stretch the segment gets, the mix is drawn from as if none had a range.
TEST_F(DifficultyMix, ATemplateIsLaidOnlyAtTheStretchesItsMarksHoldAt) {
  DifficultyCurve c;
  Fill(c);
  c.mix[0].stretch = {0.7f, 2.0f};
  c.mix[1].stretch = {0.9f, 1.1f};
  struct Row {
    float stretch;
    bool open, spikes, gap;
  };
  for (const Row& r : {Row{0.0f, true, true, true}, Row{1.0f, true, true, true}, Row{1.1f, true, true, true},
                       Row{1.5f, true, false, true}, Row{0.8f, true, false, true}}) {
    DifficultyCurve::Join join;
    join.runTime = 45.0f;
    join.stretch = r.stretch;
    const std::vector<float> w = c.Weights(join);
    EXPECT_EQ(w[0] > 0.0f, r.open) << "at a stretch of " << r.stretch;
    EXPECT_EQ(w[1] > 0.0f, r.spikes) << "at a stretch of " << r.stretch;
    EXPECT_EQ(w[2] > 0.0f, r.gap) << "at a stretch of " << r.stretch;
  }
  c.mix[2].stretch = {0.95f, 1.05f};
  DifficultyCurve::Join join;
  join.runTime = 45.0f;
  join.stretch = 2.4f;
  const std::vector<float> w = c.Weights(join);
  EXPECT_GT(w[0] + w[1] + w[2], 0.0f) << "nothing holds at 2.4: the course goes on all the same";
}

// Every template of the scene's mix holds at the built-in songs' tempos, and at every stretch
// the course applies to a song of the player's own (its beat, two or half of one: 0.91-1.82)
// enough of them hold, single hazards among them.
TEST_F(DifficultyMix, TheScenesTemplatesHoldAtEveryStretchTheCourseApplies) {
  const DifficultyCurve* curve = Curve();
  ASSERT_NE(curve, nullptr);
  for (const SegmentWeight& w : curve->mix) {
    ASSERT_EQ(w.stretch.size(), 2u) << w.segment->name();
    for (float bpm : {112.0f, 120.0f, 128.0f}) EXPECT_TRUE(w.Holds(120.0f / bpm)) << w.segment->name() << " " << bpm;
  }
  for (float f = 0.91f; f <= 1.82f; f += 0.01f) {
    int holding = 0, opening = 0;
    for (const SegmentWeight& w : curve->mix) {
      if (!w.Holds(f)) continue;
      ++holding;
      if (w.WeightAt(0.0f) > 0.0f) ++opening;
    }
    EXPECT_GE(holding, 8) << "at a stretch of " << f;
    EXPECT_GE(opening, 2) << "at a stretch of " << f;
  }
}

TEST_F(DifficultyMix, LoudPartsFavourTheirSignatureAndQuietOnesLayAnEarlierMix) {
  DifficultyCurve c;
  Fill(c);
  SignatureSet any;
  any.minIntensity = 0.8f;
  any.boost = 3.0f;
  any.templates = {world->Template("seg_gap_left")};
  SignatureSet own = any;
  own.song = "pulse-drive";
  own.templates = {world->Template("seg_spikes")};
  c.signatures = {own, any};
  DifficultyCurve::Join join;
  join.runTime = 60.0f;
  join.song = "neon-run";
  struct Row {
    const char* song;
    double intensity;
    float open, spikes, gap;
  };
  // Unknown (before a run), loud, not loud enough, another song's own list, quiet (the mix of
  // 40 s), silent (of 40 s too).
  for (const Row& r : {Row{"neon-run", -1, 1, 2, 1}, Row{"neon-run", 0.9, 1, 2, 3}, Row{"neon-run", 0.7, 1, 2, 1},
                       Row{"pulse-drive", 1.0, 1, 6, 1}, Row{"neon-run", 0.3, 3 - 4.0f / 3, 2, 1},
                       Row{"pulse-drive", 0.0, 3 - 4.0f / 3, 2, 1}}) {
    join.song = r.song;
    join.intensity = r.intensity;
    const std::vector<float> w = c.Weights(join);
    SCOPED_TRACE(std::string(r.song) + " at intensity " + std::to_string(r.intensity));
    EXPECT_NEAR(w[0], r.open, 1e-4f);
    EXPECT_NEAR(w[1], r.spikes, 1e-4f);
    EXPECT_NEAR(w[2], r.gap, 1e-4f);
  }
}

TEST_F(DifficultyMix, TheScenesMixLaysEveryTemplateAndNeverOneTwiceInARow) {
  DifficultyCurve* curve = Curve();
  ASSERT_NE(curve, nullptr);
  ASSERT_FALSE(curve->mix.empty());
  std::set<std::string> inMix;
  for (const SegmentWeight& w : curve->mix) inMix.insert(w.segment->name());
  // A long course laid one segment after another: each is drawn for the moment the player will
  // reach the one before, so the far ones are drawn from the whole mix.
  StartRun();
  const std::size_t before = events.Named("segment").size();
  for (int i = 0; i < 400; ++i) {
    Transform* planes = PlaneManager::Instance()->transform();
    auto* last = planes->GetChild(planes->childCount() - 1)->gameObject()->GetComponent<PlaneScript>();
    last->SpawnNextPlane();
  }
  const auto laid = events.Named("segment");
  std::set<std::string> seen;
  for (std::size_t i = before; i < laid.size(); ++i) {
    seen.insert(laid[i]["template"].get<std::string>());
    if (i > before) {
      EXPECT_NE(laid[i]["template"], laid[i - 1]["template"]) << "segment " << i;
    }
  }
  EXPECT_EQ(seen, inMix);
}

}  // namespace
