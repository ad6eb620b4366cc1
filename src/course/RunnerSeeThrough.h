// The runner turns see-through while it covers a hazard on the screen: the camera sits behind
// and above it, so the spikes and blocks just ahead in its own lane would otherwise hide behind
// its body exactly when they matter. On the main camera; only the runner's alpha changes.
#pragma once

#include "course/CourseView.h"
#include "platform/Presentation.h"
#include "platform/World.h"

#include <vector>

namespace Marvolt {

/// A screen rectangle in pixels (min and max corners) with the nearest view depth inside it.
struct ScreenBox {
  glm::vec2 lo{1e30f};
  glm::vec2 hi{-1e30f};
  float depth = 1e30f;
  bool Overlaps(const ScreenBox& o) const { return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y; }
};

class RunnerSeeThrough : public lb::Component {
  LB_COMPONENT(RunnerSeeThrough)
public:
  /// The layers whose renderers the runner must not hide.
  lb::LayerMask hazards;
  /// The runner's opacity while it covers one, and the seconds it takes to fade either way.
  float seeThroughAlpha = 0.35f;
  float fadeTime = 0.08f;
  /// Only hazards up to this far ahead of the runner are looked at.
  float lookAhead = 120.0f;
  static void Fields(lb::FieldList<RunnerSeeThrough>& f) {
    f("hazards", &RunnerSeeThrough::hazards)("seeThroughAlpha", &RunnerSeeThrough::seeThroughAlpha)(
        "fadeTime", &RunnerSeeThrough::fadeTime)("lookAhead", &RunnerSeeThrough::lookAhead);
  }

  /// The view of the camera on `camera` (its pose, field of view and course bend) on `screen`.
  static CourseView ViewFrom(const lb::GameObject& camera, glm::ivec2 screen);
  /// Where a renderer's box lands on the screen under `view`.
  static ScreenBox BoxOf(const lb::MeshRenderer& r, const CourseView& view);
  /// The runner's opacity now (1 when it covers nothing).
  float alpha() const { return alpha_; }

  void Update() override;

private:
  void Follow(lb::GameObject* runner);
  bool CoversHazard(const CourseView& view, float runnerZ) const;
  void Apply();
  lb::Ref<lb::GameObject> runner_;
  std::vector<lb::Ref<lb::MeshRenderer>> parts_;
  std::vector<float> authoredAlpha_;
  float alpha_ = 1.0f;
};

}  // namespace Marvolt
