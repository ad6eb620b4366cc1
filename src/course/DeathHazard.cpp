// Telling the hazards apart by the components their templates give them.
#include "course/DeathHazard.h"

#include "course/CourseFollower.h"
#include "course/MovingHazards.h"
#include "course/PlaneScript.h"

namespace Marvolt {

using namespace lb;

namespace {
template <class T>
bool Within(const Collider* c) {
  for (const Transform* t = c ? c->transform() : nullptr; t; t = t->parent())
    if (t->gameObject()->GetComponent<T>()) return true;
  return false;
}
}  // namespace

std::string DeathHazard(const Collider* touched, const Collider* lastGround, const Collider* blocker) {
  if (touched) {
    if (Within<MovingEnemy>(touched)) return "enemy";
    // The catcher under the course follows the player: touching it is a fall, and what gave way
    // is the ground the player last stood on.
    if (!Within<CourseFollower>(touched)) return "spikes";
    if (Within<BrokenPlane>(lastGround)) return "slab";
    if (Within<MovingPlane>(lastGround)) return "platform";
    return "gap";
  }
  if (Within<MovingPlane>(blocker)) return "platform";
  if (Within<MovingEnemy>(blocker)) return "enemy";
  return "block";
}

const char* DeathWord(const std::string& cause, const std::string& hazard) {
  if (cause == "stuck") return "HELD BACK";
  if (hazard == "spikes") return "SPIKED";
  if (hazard == "enemy") return "HIT";
  return "FELL";
}

}  // namespace Marvolt
