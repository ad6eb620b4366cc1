// The game-over panel's WATCH: hands the replay of the run that just ended to the watcher,
// which plays it and brings the player back to this panel. A run that cannot be watched says
// why in one toast. It changes nothing in the player's own game.
#pragma once

#include "platform/Component.h"
#include "platform/Fields.h"

namespace Marvolt {

class WatchRunButton : public lb::Component {
  LB_COMPONENT(WatchRunButton)
public:
  static void Fields(lb::FieldList<WatchRunButton>&) {}
  static void Methods(lb::MethodList<WatchRunButton>& m) { m("OnClickWatch", &WatchRunButton::OnClickWatch); }
  void OnClickWatch();
};

}  // namespace Marvolt
