// The play area's click: the configured operation, called by name.
#include "ui/PlayArea.h"

namespace Marvolt {

void PlayArea::OnPointerClick() {
  lb::CallMethod(target.Get(), component, operation, "play area " + gameObject()->name());
}

void PlayArea::Update() {
  const lb::InputState& in = Input();
  if (!in.KeyDown(lb::Key::Space) && !in.KeyDown(lb::Key::Enter)) return;
  // A focused button took the key (the menus are being driven by keys).
  if (world().interface().FocusedElement()) return;
  const auto rect = world().interface().ScreenRect(*gameObject());
  if (rect && world().interface().ElementAt(rect->Center()) == gameObject()) OnPointerClick();
}

}  // namespace Marvolt
