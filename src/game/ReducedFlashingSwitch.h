// The settings panel's reduced-flashing button: each press flips the player's switch in the
// preferences store, and its label says which way the switch stands.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class ReducedFlashingSwitch : public lb::Component {
  LB_COMPONENT(ReducedFlashingSwitch)
public:
  /// The label that shows the state (the button's own text when unset).
  lb::Ref<lb::GameObject> label;
  std::string onText = "ON";
  std::string offText = "OFF";
  static void Fields(lb::FieldList<ReducedFlashingSwitch>& f) {
    f("label", &ReducedFlashingSwitch::label)("onText", &ReducedFlashingSwitch::onText)(
        "offText", &ReducedFlashingSwitch::offText);
  }
  static void Methods(lb::MethodList<ReducedFlashingSwitch>& m) { m("Toggle", &ReducedFlashingSwitch::Toggle); }

  /// Flips the switch and shows its new state.
  void Toggle();
  /// Shows the stored state on the label.
  void Refresh();

  void OnEnable() override { Refresh(); }
  void Start() override { Refresh(); }
};

}  // namespace Marvolt
