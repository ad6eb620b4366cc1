// One course segment: spawns its successor when the player enters it, places its coins when
// it is spawned, and goes when the clean-up trigger reaches it.
#pragma once

#include "game/GameState.h"
#include "platform/PhysicsComponents.h"
#include "platform/Random.h"
#include "platform/World.h"

#include <string>
#include <vector>

namespace Marvolt {

class PlaneScript : public lb::Component {
  LB_COMPONENT(PlaneScript)
public:
  /// True only on the segment placed in the scene at design time.
  bool originalPlane = false;
  /// Extent of the segment: its successor goes this much further on; z also sets the coin slots.
  glm::vec3 planeHolderSize{0.0f, 0.0f, 300.0f};
  /// The segment has spawned its successor.
  bool spawned = false;
  static void Fields(lb::FieldList<PlaneScript>& f) {
    f("originalPlane", &PlaneScript::originalPlane)("planeHolderSize", &PlaneScript::planeHolderSize)(
        "spawned", &PlaneScript::spawned);
  }
  static void Methods(lb::MethodList<PlaneScript>& m) {
    m("SpawnNextPlane", &PlaneScript::SpawnNextPlane)("SpawnCoin", &PlaneScript::SpawnCoin);
  }

  void SpawnNextPlane();
  void SpawnCoin();
  void OnGameStateChanged(GameState gameState, GameState oldGameState);

  void Start() override;
  void OnDestroy() override;
  void OnTriggerEnter(lb::Collider& other) override;

  /// Which course this segment belongs to and its place in it (0: the first after the
  /// design-time segment); its draws are seeded from them.
  int course() const { return course_; }
  int index() const { return index_; }
  /// The template this segment was copied from; empty for the design-time segment.
  const std::string& templateName() const { return template_; }

private:
  /// The template of the successor: drawn from the difficulty curve's mix when it has one,
  /// else uniformly from the manager's list, never this segment's own template while there
  /// is another.
  lb::GameObject* NextTemplate(const std::vector<lb::Ref<lb::GameObject>>& list, lb::Random& draw);
  /// The z at which a coin of slot `slot` lies: drawn inside that slot of the segment.
  float CoinZ(int slot, float slotLength, lb::Random& random) const;
  /// Whether a coin at p would float over ground a runner can stand on (no gap, spike, block
  /// or cracked slab under it).
  bool CoinOverSafeGround(const glm::vec3& p) const;

  bool subscribed_ = false;
  int course_ = 0;
  uint64_t seed_ = 0;  ///< the seed the course's draws come from (the game's, or the day's)
  int index_ = -1;
  std::string template_;
};

/// A platform that drops once the player is on it.
class BrokenPlane : public lb::Component {
  LB_COMPONENT(BrokenPlane)
public:
  lb::Ref<lb::Rigidbody> brokenPlaneRigidbody;
  static void Fields(lb::FieldList<BrokenPlane>& f) { f("brokenPlaneRigidbody", &BrokenPlane::brokenPlaneRigidbody); }
  void OnTriggerEnter(lb::Collider& other) override;
};

/// The clean-up trigger's target on a spectrum-wall segment: hands a passed segment back to the
/// wall pool.
class HideObject : public lb::Component {
  LB_COMPONENT(HideObject)
public:
  void OnTriggerEnter(lb::Collider& other) override;
};

}  // namespace Marvolt
