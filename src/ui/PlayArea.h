// The play area: a press that starts and ends on it (and on no interactive element above it)
// calls an operation by name, as a button would.
#pragma once

#include "platform/World.h"

#include <string>

namespace Marvolt {

class PlayArea : public lb::Component {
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
  void Update() override;

private:
  bool pressed_ = false;
};

}  // namespace Marvolt
