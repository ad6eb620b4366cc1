// The interface components' own behaviour: a canvas's scale factor and its registration with
// the world's interface system, a button's click, and calling an operation by name.
#include "platform/Interface.h"

#include "platform/Log.h"

#include <algorithm>
#include <cmath>

namespace lb {

float Canvas::ScaleFactor(glm::ivec2 screen) const {
  if (screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
  const float byWidth = float(screen.x) / referenceResolution.x;
  const float byHeight = float(screen.y) / referenceResolution.y;
  // Expand: the whole reference area fits, the spare room goes to one side. Shrink: the
  // reference area covers the drawable and its overhang is cut off.
  if (screenMatchMode == "Expand") return std::min(byWidth, byHeight);
  if (screenMatchMode == "Shrink") return std::max(byWidth, byHeight);
  // Blending the logarithms keeps a window twice as wide and half as tall at scale 1.
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  const float logWidth = std::log(float(screen.x) / referenceResolution.x);
  const float logHeight = std::log(float(screen.y) / referenceResolution.y);
  return std::exp(logWidth + (logHeight - logWidth) * match);
}

void Canvas::OnEnable() { world().interface().AddCanvas(this); }
void Canvas::OnDisable() { world().interface().RemoveCanvas(this); }

void InterfaceSystem::AddCanvas(Canvas* canvas) {
  if (std::find(canvases_.begin(), canvases_.end(), canvas) == canvases_.end()) canvases_.push_back(canvas);
}

void InterfaceSystem::RemoveCanvas(Canvas* canvas) { std::erase(canvases_, canvas); }

bool CallMethod(GameObject* target, std::string_view component, std::string_view method, std::string_view caller) {
  if (!target) {
    Log::Warning(caller, ": no target object for ", component, ".", method);
    return false;
  }
  for (const auto& c : target->components()) {
    if (c->Type().name != component) continue;
    const MethodInfo* m = c->Type().Method(method);
    if (!m) break;
    // Careful: the call may add components to the target; nothing here touches the list after it.
    m->call(*c, nullptr);
    return true;
  }
  Log::Warning(caller, ": ", target->name(), " has no ", component, ".", method);
  return false;
}

void Button::Click() {
  // Copies: a call may destroy this button (a panel closing itself) or change its list.
  const std::vector<ButtonCall> calls = onClick;
  const std::vector<std::function<void()>> listeners = listeners_;
  const std::string caller = "button " + gameObject()->name();
  for (const ButtonCall& call : calls) CallMethod(call.target.Get(), call.component, call.method, caller);
  for (const auto& listener : listeners) listener();
}

void LayoutRow::Update() {
  Transform* row = transform();
  int shown = 0;
  for (Transform* child : row->children()) shown += child->gameObject()->activeSelf();
  float x = -0.5f * spacing * float(shown - 1);
  for (Transform* child : row->children()) {
    if (!child->gameObject()->activeSelf()) continue;
    glm::vec3 p = child->localPosition();
    if (p.x != x) child->SetLocalPosition({x, p.y, p.z});
    x += spacing;
  }
}

void RegisterInterfaceComponents() {
  ComponentRegistry& r = ComponentRegistry::Global();
  r.Add<LayoutRow>();
  r.Add<Canvas>();
  r.Add<RectTransform>();
  r.Add<Button>();
}

}  // namespace lb
