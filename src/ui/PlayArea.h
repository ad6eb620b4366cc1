// The play area: an interface element (under a canvas, with a RectTransform) that calls an
// operation by name when a press begins and ends on it with no other element above it taking
// the press, as a button would. The interface system hands it the press; Space and Enter
// work as a tap on it.
#pragma once

#include "platform/Interface.h"

#include <string>

namespace Marvolt {

class PlayArea : public lb::Component, public lb::PointerReceiver {
  LB_COMPONENT(PlayArea)
public:
  /// The object whose component receives the call.
  lb::Ref<lb::GameObject> target;
  /// Type name of that component ("UIManager").
  std::string component;
  /// Operation to call ("StartGame").
  std::string operation;
  static void Fields(lb::FieldList<PlayArea>& f) {
    f("target", &PlayArea::target)("component", &PlayArea::component)("operation", &PlayArea::operation);
  }
  void OnPointerClick() override;
  /// Space or Enter press the play area too, while nothing covers its centre (a popup, a panel).
  void Update() override;
};

}  // namespace Marvolt
