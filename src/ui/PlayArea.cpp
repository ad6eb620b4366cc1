// The play area's click: the configured operation, called by name.
#include "ui/PlayArea.h"

namespace Marvolt {

void PlayArea::OnPointerClick() { lb::CallMethod(target.Get(), component, operation, "play area " + gameObject()->name()); }

}  // namespace Marvolt
