// The settings panel's reduced-flashing button: each press flips the player's switch in the
// preferences store, and its label and colour say which way the switch stands.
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
  /// The pill's colour for each state (the button's own image), so the state reads at a glance.
  glm::vec4 onColor{0.24f, 0.83f, 0.47f, 1.0f};
  glm::vec4 offColor{0.42f, 0.42f, 0.5f, 1.0f};
  static void Fields(lb::FieldList<ReducedFlashingSwitch>& f) {
    f("label", &ReducedFlashingSwitch::label)("onText", &ReducedFlashingSwitch::onText)(
        "offText", &ReducedFlashingSwitch::offText)("onColor", &ReducedFlashingSwitch::onColor)(
        "offColor", &ReducedFlashingSwitch::offColor);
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
