// The see-through runner: each frame the runner's and the nearby hazards' boxes are projected
// as the course is drawn, and the runner fades while a hazard behind it overlaps its box.
#include "course/RunnerSeeThrough.h"

#include "course/CameraController.h"
#include "course/PlayerController.h"
#include "game/GameManager.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

namespace Marvolt {

using namespace lb;

// The bits of i pick the corner's signs, so i = 5 gives (0.5, -0.5, 0.5). The box starts inverted,
// so the first corner sets both ends.
ScreenBox RunnerSeeThrough::BoxOf(const MeshRenderer& r, const CourseView& view) {
  const glm::mat4 m = r.transform()->localToWorldMatrix();
  ScreenBox box;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    const glm::vec3 p = view.Project(glm::vec3(m * glm::vec4(corner * r.size, 1.0f)));
    box.lo = glm::min(box.lo, glm::vec2(p));
    box.hi = glm::max(box.hi, glm::vec2(p));
    box.depth = std::min(box.depth, p.z);
  }
  return box;
}

CourseView RunnerSeeThrough::ViewFrom(const GameObject& camera, glm::ivec2 screen) {
  CourseView view;
  view.eye = camera.transform()->position();
  const glm::vec3 forward = camera.transform()->forward();
  // Looking down counts as positive: a forward.y of -0.5 gives 30 degrees. The clamp keeps
  // rounding just past 1 from making asin return NaN.
  view.pitch = glm::degrees(std::asin(std::clamp(-forward.y, -1.0f, 1.0f)));
  if (const Camera* c = camera.GetComponent<Camera>()) view.fieldOfView = c->fieldOfView;
  if (const CameraController* controller = camera.GetComponent<CameraController>()) view.bend = controller->courseBend;
  view.screen = glm::vec2(glm::max(screen, glm::ivec2(1)));
  return view;
}

void RunnerSeeThrough::Follow(GameObject* runner) {
  // Alphas are read once per runner. Reading them again during a fade would take the faded values
  // for the authored ones.
  if (runner_.Get() == runner) return;
  runner_ = runner;
  parts_.clear();
  authoredAlpha_.clear();
  alpha_ = 1.0f;
  if (!runner) return;
  std::vector<MeshRenderer*> found;
  runner->GetComponentsInChildren<MeshRenderer>(found);
  for (MeshRenderer* r : found) {
    parts_.emplace_back(r);
    authoredAlpha_.push_back(r->color.a);
  }
}

// With no live part the body box stays inverted and overlaps nothing, so the result is false.
bool RunnerSeeThrough::CoversHazard(const CourseView& view, float runnerZ) const {
  ScreenBox body;
  for (const Ref<MeshRenderer>& part : parts_) {
    if (!part) continue;
    const ScreenBox b = BoxOf(*part, view);
    body.lo = glm::min(body.lo, b.lo);
    body.hi = glm::max(body.hi, b.hi);
    body.depth = std::min(body.depth, b.depth);
  }
  for (const MeshRenderer* r : LiveRenderables::Of(world()).meshRenderers()) {
    if (!hazards.Contains(r->gameObject()->layer())) continue;
    const float z = r->transform()->position().z;
    // This tests the hazard's own position, not its extent, and is done before the costlier
    // projection.
    if (z < runnerZ - 20.0f || z > runnerZ + lookAhead) continue;
    const ScreenBox b = BoxOf(*r, view);
    if (b.depth > body.depth && b.Overlaps(body)) return true;
  }
  return false;
}

void RunnerSeeThrough::Apply() {
  // parts_ and authoredAlpha_ share indices. Scaling keeps a part's own translucency: authored 0.5
  // at alpha_ 0.35 gives 0.175.
  for (std::size_t i = 0; i < parts_.size(); ++i)
    if (MeshRenderer* r = parts_[i].Get()) r->color.a = authoredAlpha_[i] * alpha_;
}

void RunnerSeeThrough::Update() {
  const GameManager* gm = GameManager::Instance();
  PlayerController* player = gm ? gm->playerController.Get() : nullptr;
  Follow(player ? player->gameObject() : nullptr);
  if (!runner_ || parts_.empty()) return;
  // Outside Playing nothing counts as covered, so the runner fades back to opaque.
  const bool covers = gm->gameState() == GameState::Playing &&
                      CoversHazard(ViewFrom(*gameObject(), world().ScreenSize()), runner_->transform()->position().z);
  const float target = covers ? seeThroughAlpha : 1.0f;
  // The step is a share of the remaining gap, capped at 1 against overshoot. A 16 ms frame with
  // fadeTime 0.08 gives 0.2, taking alpha_ from 1 to 0.87 when the target is 0.35.
  const float step = fadeTime > 0.0f ? std::min(1.0f, Time().deltaTime / fadeTime) : 1.0f;
  const float before = alpha_;
  alpha_ += (target - alpha_) * step;
  // Easing only nears the target; snapping ends the fade, and Apply then stops running.
  if (std::abs(alpha_ - target) < 0.01f) alpha_ = target;
  if (alpha_ != before) Apply();
}

}  // namespace Marvolt
