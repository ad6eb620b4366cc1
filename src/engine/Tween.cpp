// Tweens run in a driver component that the facility adds to the tweened object the first time
// it is tweened. The driver never appears in scene data; a clone of the object gets an idle one.
// Progress is measured from the game time at which the tween began, so the frame on which the
// driver first updates does not shift the curve.
#include "platform/Tween.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/World.h"

#include <cmath>
#include <optional>

namespace lb {

float EaseOutExpo(float t) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  return 1.0f - std::exp2(-10.0f * t);
}

namespace {

struct Leg {
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
  double start = 0.0;
  float seconds = 0.0f;
  /// The value at game time `now`, and whether the leg has ended.
  glm::vec3 At(double now, bool& done) const {
    const float t = seconds > 0.0f ? float((now - start) / double(seconds)) : 1.0f;
    // A microsecond of tolerance, as routine waits have, so a leg of n frames ends on frame n.
    done = t >= 1.0f - 1e-6f / std::max(seconds, 1e-6f);
    return done ? to : from + (to - from) * EaseOutExpo(t);
  }
};

class TweenDriver final : public Component {
  LB_COMPONENT(TweenDriver)
public:
  std::optional<Leg> move;
  std::optional<Leg> scale;

  void Update() override { Step(); }
  // Tweens stop with their object, like its routines.
  void OnDisable() override {
    move.reset();
    scale.reset();
  }

  void Step() {
    const double now = Time().time;
    bool done = false;
    if (move) {
      transform()->SetPosition(move->At(now, done));
      if (done) move.reset();
    }
    if (scale) {
      transform()->SetLocalScale(scale->At(now, done));
      if (done) scale.reset();
    }
  }
};

TweenDriver* DriverFor(GameObject& object, const char* what) {
  if (!object.activeInHierarchy()) {
    Log::Warning("tween: ", what, " of ", object.name(), " ignored: the object is inactive");
    return nullptr;
  }
  if (auto* d = object.GetComponent<TweenDriver>()) return d;
  return object.AddComponent<TweenDriver>();
}

const TweenDriver* FindDriver(const GameObject& object) { return object.GetComponent<TweenDriver>(); }

}  // namespace

namespace Tween {

void MoveTo(GameObject& object, const glm::vec3& target, float seconds) {
  TweenDriver* d = DriverFor(object, "a move");
  if (!d) return;
  d->move = Leg{object.transform()->position(), target, object.world().time().time, seconds};
  if (seconds <= 0.0f) d->Step();
}

void ScaleTo(GameObject& object, const glm::vec3& target, float seconds) {
  TweenDriver* d = DriverFor(object, "a scale");
  if (!d) return;
  d->scale = Leg{object.transform()->localScale(), target, object.world().time().time, seconds};
  if (seconds <= 0.0f) d->Step();
}

bool IsMoving(const GameObject& object) {
  const TweenDriver* d = FindDriver(object);
  return d && d->move.has_value();
}

bool IsScaling(const GameObject& object) {
  const TweenDriver* d = FindDriver(object);
  return d && d->scale.has_value();
}

}  // namespace Tween
}  // namespace lb
