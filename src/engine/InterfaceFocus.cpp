// Keyboard and pad menus: a focus that the arrows move between the buttons a player could tap
// right now (shown, interactable, not covered by a popup or a backdrop), Enter clicking the
// focused one, and the pad's buttons given the meaning of keys for menus or for a run. An arrow
// held down (a key, the d-pad or the stick) moves the focus again after a pause and then at a
// steady rate, timed in real time so a paused game's menus repeat too.
#include "platform/Interface.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lb {

namespace {

Button* FocusableButton(const GameObject& object) {
  Button* b = object.GetComponent<Button>();
  return b && b->isActiveAndEnabled() ? b : nullptr;
}

bool Takes(const GameObject& object) {
  if (FocusableButton(object)) return true;
  for (const auto& c : object.components())
    if (dynamic_cast<const PointerReceiver*>(c.get()) && c->isActiveAndEnabled()) return true;
  const Image* image = object.GetComponent<Image>();
  return image && image->raycastTarget && image->isActiveAndEnabled();
}

constexpr Key kArrows[] = {Key::Left, Key::Right, Key::Up, Key::Down};

void Set(InputState& input, Key key, bool held, bool down) {
  input.keysHeld[int(key)] = input.keysHeld[int(key)] || held;
  input.keysDown[int(key)] = input.keysDown[int(key)] || down;
}

}  // namespace

void InterfaceSystem::SetMenuKeys(bool on) {
  menuKeys_ = on;
  if (!on) focused_ = nullptr;
}

void InterfaceSystem::ApplyPadMeaning(InputState& input) const {
  const Key face[] = {Key::PadA, Key::PadB, Key::PadX, Key::PadY};
  Set(input, Key::Escape, false, input.KeyDown(Key::PadStart));
  if (menuKeys_) {
    Set(input, Key::Enter, input.KeyHeld(Key::PadA), input.KeyDown(Key::PadA));
    Set(input, Key::Escape, input.KeyHeld(Key::PadB), input.KeyDown(Key::PadB));
    return;
  }
  // A face button still held since it pressed a menu button is not a jump once the menu is gone.
  for (Key k : face)
    if (!ownedKeys_[int(k)]) Set(input, Key::Space, input.KeyHeld(k), input.KeyDown(k));
}

void InterfaceSystem::CaptureKeys(bool typing) {
  captured_ = true;
  typing_ = typing;
}

void InterfaceSystem::ReleaseKeys() {
  captured_ = typing_ = false;
  capturedKeys_ = InputState{};
}

void InterfaceSystem::TakeCapturedKeys(InputState& input) {
  if (!captured_) {
    capturedKeys_ = InputState{};
    return;
  }
  capturedKeys_ = InputState{};
  for (int i = 0; i < int(Key::Count); ++i) {
    capturedKeys_.keysHeld[i] = input.keysHeld[i];
    capturedKeys_.keysDown[i] = input.keysDown[i];
    input.keysHeld[i] = input.keysDown[i] = false;
  }
  capturedKeys_.text = std::move(input.text);
  input.text.clear();
}

GameObject* InterfaceSystem::TopmostAt(glm::vec2 point) const {
  // Reads the current nodes_: the caller has just laid out.
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
    if (Takes(*it->object) && Hits(*it, point)) return it->object;
  return nullptr;
}

std::vector<GameObject*> InterfaceSystem::FocusCandidates() const {
  LayOut(false);
  std::vector<GameObject*> out;
  for (const Node& node : nodes_) {
    const Button* b = FocusableButton(*node.object);
    if (!b || !b->interactable) continue;
    // Only what a tap at its centre would press: a popup or backdrop above it hides it.
    GameObject* top = TopmostAt(Bounds(node).Center());
    if (top && HandlerOf(*top) == node.object) out.push_back(node.object);
  }
  return out;
}

Key InterfaceSystem::ArrowThisFrame(const InputState& input) {
  const double now = world_.time().unscaledTime;
  for (Key k : kArrows)
    if (input.KeyDown(k)) {
      repeatKey_ = k;
      nextRepeat_ = now + kRepeatDelay;
      return k;
    }
  if (repeatKey_ == Key::Count) return Key::Count;
  if (!input.KeyHeld(repeatKey_)) {
    repeatKey_ = Key::Count;
    return Key::Count;
  }
  if (now + 1e-9 < nextRepeat_) return Key::Count;
  // Careful: a long frame must not fire a burst of repeats; one per frame at most.
  nextRepeat_ = std::max(nextRepeat_ + kRepeatInterval, now);
  return repeatKey_;
}

void InterfaceSystem::RouteKeys(const InputState& input) {
  for (int k = 0; k < int(Key::Count); ++k) ownedKeys_[k] = ownedKeys_[k] && input.keysHeld[k];
  if (!menuKeys_) {
    repeatKey_ = Key::Count;
    return;
  }
  if (input.pointerDown) focused_ = nullptr;
  const Key arrowKey = ArrowThisFrame(input);
  const bool arrow = arrowKey != Key::Count;
  // Space is a typed character while a text field has the keys.
  const bool press = input.KeyDown(Key::Enter) || (input.KeyDown(Key::Space) && !(captured_ && typing_));
  if (!focused_ && !arrow) return;

  const std::vector<GameObject*> candidates = FocusCandidates();
  if (focused_ && candidates != focusSet_) focused_ = nullptr;  // the arrangement changed
  focusSet_ = candidates;
  if (candidates.empty()) return;

  if (focused_ && press) {
    // The keys that made the press stay the interface's until they are let go.
    for (Key k : {Key::Enter, Key::Space, Key::PadA}) ownedKeys_[int(k)] = input.KeyHeld(k) || input.KeyDown(k);
    if (Button* b = FocusableButton(*focused_.Get())) b->Click();
    return;
  }
  if (!arrow) return;

  glm::vec2 dir{0.0f};
  if (arrowKey == Key::Left) dir = {-1.0f, 0.0f};
  else if (arrowKey == Key::Right) dir = {1.0f, 0.0f};
  else if (arrowKey == Key::Up) dir = {0.0f, -1.0f};
  else dir = {0.0f, 1.0f};

  auto centerOf = [&](GameObject* o) { return ScreenRect(*o).value_or(PixelRect{}).Center(); };
  if (!focused_) {
    // The first arrow picks the button nearest the middle of the screen.
    const glm::vec2 middle = glm::vec2(world_.ScreenSize()) * 0.5f;
    GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (GameObject* o : candidates) {
      const glm::vec2 d = centerOf(o) - middle;
      const float distance = d.x * d.x + d.y * d.y;
      if (distance < bestDistance) bestDistance = distance, best = o;
    }
    focused_ = best;
    return;
  }
  // The nearest button ahead in the arrow's direction, a sideways offset counting double so a
  // button straight ahead wins over one closer but off the line.
  const glm::vec2 from = centerOf(focused_.Get());
  GameObject* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (GameObject* o : candidates) {
    if (o == focused_.Get()) continue;
    const glm::vec2 d = centerOf(o) - from;
    const float ahead = d.x * dir.x + d.y * dir.y;
    if (ahead < 1.0f) continue;
    const float aside = std::abs(d.x * dir.y - d.y * dir.x);
    const float score = ahead + 2.0f * aside;
    if (score < bestScore) bestScore = score, best = o;
  }
  if (best) focused_ = best;
}

}  // namespace lb
