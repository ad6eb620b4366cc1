// A course segment. This first version carries the flag the game manager re-arms; spawning
// successors arrives with the course.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class PlaneScript : public lb::Component {
  LB_COMPONENT(PlaneScript)
public:
  /// Whether this segment has already spawned its successor.
  bool spawned = false;
  static void Fields(lb::FieldList<PlaneScript>& f) { f("spawned", &PlaneScript::spawned); }
};

}  // namespace Marvolt
