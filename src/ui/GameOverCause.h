// The game-over panel's account of the run: what ended it ("SPIKED", "FELL", "HELD BACK",
// "HIT") and its best streak of take-offs on the beat. Filled each time the panel shows.
#pragma once

#include "platform/Presentation.h"
#include "platform/World.h"

namespace Marvolt {

class GameOverCause : public lb::Component {
  LB_COMPONENT(GameOverCause)
public:
  lb::Ref<lb::Text> causeLabel;
  lb::Ref<lb::Text> streakLabel;
  static void Fields(lb::FieldList<GameOverCause>& f) {
    f("causeLabel", &GameOverCause::causeLabel)("streakLabel", &GameOverCause::streakLabel);
  }

  /// Writes the dead run's cause and best streak on the labels.
  void Refresh();
  void OnEnable() override { Refresh(); }
};

}  // namespace Marvolt
