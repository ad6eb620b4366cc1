// Pointer routing: a press goes to the topmost element under the pointer that takes presses
// (a button, an image marked as a raycast target, a pointer receiver such as the play area),
// handed up to the nearest button or receiver above it; a click is a release over that same one.
#include "platform/Interface.h"

namespace lb {

namespace {

Button* LiveButton(const GameObject& object) {
  Button* b = object.GetComponent<Button>();
  return b && b->isActiveAndEnabled() ? b : nullptr;
}

PointerReceiver* LiveReceiver(const GameObject& object) {
  for (const auto& c : object.components())
    if (auto* r = dynamic_cast<PointerReceiver*>(c.get()); r && c->isActiveAndEnabled()) return r;
  return nullptr;
}

bool TakesPresses(const GameObject& object) {
  if (LiveButton(object) || LiveReceiver(object)) return true;
  const Image* image = object.GetComponent<Image>();
  return image && image->raycastTarget && image->isActiveAndEnabled();
}

}  // namespace

GameObject* InterfaceSystem::ElementAt(glm::vec2 point) const {
  LayOut(false);
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
    if (TakesPresses(*it->object) && Hits(*it, point)) return it->object;
  return nullptr;
}

GameObject* InterfaceSystem::HandlerOf(GameObject& hit) const {
  // An icon inside a button hands its press to the button, as far up as its canvas.
  for (Transform* t = hit.transform(); t; t = t->parent()) {
    GameObject& o = *t->gameObject();
    if (LiveButton(o) || LiveReceiver(o)) return &o;
    if (const Canvas* c = o.GetComponent<Canvas>(); c && c->isActiveAndEnabled()) break;
  }
  return nullptr;
}

void InterfaceSystem::ClearPress() {
  pressed_ = nullptr;
  owned_ = clickable_ = releaseDone_ = false;
}

void InterfaceSystem::RoutePointer(const InputState& input) {
  // Ownership lasts up to the frame of the release, so that frame's pointerUp reads as ours too.
  if (releaseDone_ || (!input.pointerHeld && !input.pointerDown && !input.pointerUp)) ClearPress();
  const glm::vec2 at = input.pointerPosition;
  // Down, up and still held in one frame: the old press ended and a new one began.
  if (input.pointerDown && input.pointerUp && input.pointerHeld) {
    Release(at);
    Press(at);
    return;
  }
  if (input.pointerDown) Press(at);
  if (input.pointerUp) Release(at);
}

void InterfaceSystem::Press(glm::vec2 point) {
  ClearPress();
  GameObject* hit = ElementAt(point);
  if (!hit) return;
  owned_ = true;
  GameObject* handler = HandlerOf(*hit);
  // A blocking image with no button above it keeps the press from the game and clicks nothing.
  pressed_ = handler ? handler : hit;
  if (!handler) return;
  if (const Button* b = LiveButton(*handler)) {
    clickable_ = b->interactable;
    return;
  }
  clickable_ = true;
  if (PointerReceiver* r = LiveReceiver(*handler)) r->OnPointerDown();
}

void InterfaceSystem::Release(glm::vec2 point) {
  if (!owned_ || releaseDone_) return;
  releaseDone_ = true;
  GameObject* pressed = pressed_.Get();
  if (!pressed || !clickable_) return;
  GameObject* hit = ElementAt(point);
  if (!hit || HandlerOf(*hit) != pressed) return;
  if (Button* b = LiveButton(*pressed)) {
    if (b->interactable) b->Click();
    return;
  }
  if (PointerReceiver* r = LiveReceiver(*pressed)) r->OnPointerClick();
}

}  // namespace lb
