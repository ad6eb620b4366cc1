// Pointer press and release on the play area.
#include "ui/PlayArea.h"

#include "platform/Log.h"

namespace Marvolt {

using namespace lb;

void PlayArea::Update() {
  const InputState& in = Input();
  if (in.pointerDown) pressed_ = true;
  if (!in.pointerUp || !pressed_) return;
  pressed_ = false;
  if (!target) return;
  for (const auto& c : target->components()) {
    if (c->Type().name != component) continue;
    if (const MethodInfo* m = c->Type().Method(operation)) {
      m->call(*c, nullptr);
      return;
    }
  }
  Log::Warning("play area: ", target->name(), " has no ", component, ".", operation);
}

}  // namespace Marvolt
