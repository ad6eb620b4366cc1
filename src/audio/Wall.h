// A segment of spectrum walls beside the course. This first version carries the flag the game
// manager resets; the walls themselves arrive with the audio work.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class Wall : public lb::Component {
  LB_COMPONENT(Wall)
public:
  /// Whether this segment has already spawned its successor.
  bool spawned = false;
  static void Fields(lb::FieldList<Wall>& f) { f("spawned", &Wall::spawned); }
};

}  // namespace Marvolt
