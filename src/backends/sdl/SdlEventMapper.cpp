// SDL events to InputState / WindowEvents. Touch is primary when it starts first; the mouse
// events SDL synthesises from touch are ignored so one finger is never two presses.
#include "backends/sdl/SdlEventMapper.h"

#include "platform/Log.h"

namespace lb {

namespace {
bool KeyFor(SDL_Keycode sym, Key& out) {
  switch (sym) {
    case SDLK_SPACE: out = Key::Space; return true;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:  // the Android back key
      out = Key::Escape;
      return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: out = Key::Enter; return true;
    case SDLK_LEFT: out = Key::Left; return true;
    case SDLK_RIGHT: out = Key::Right; return true;
    case SDLK_UP: out = Key::Up; return true;
    case SDLK_DOWN: out = Key::Down; return true;
    case SDLK_F11: out = Key::F11; return true;
    case SDLK_BACKSPACE: out = Key::Backspace; return true;
    case SDLK_TAB: out = Key::Tab; return true;
    default: return false;
  }
}

// The pad's buttons by name; the engine gives the face buttons and Start their meaning (menus
// or a run), the d-pad is the arrows everywhere.
bool PadKeyFor(Uint8 button, Key& out) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: out = Key::PadA; return true;
    case SDL_CONTROLLER_BUTTON_B: out = Key::PadB; return true;
    case SDL_CONTROLLER_BUTTON_X: out = Key::PadX; return true;
    case SDL_CONTROLLER_BUTTON_Y: out = Key::PadY; return true;
    case SDL_CONTROLLER_BUTTON_START: out = Key::PadStart; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = Key::Up; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = Key::Down; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = Key::Left; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = Key::Right; return true;
    default: return false;
  }
}

constexpr Key kPadKeys[] = {Key::PadA, Key::PadB, Key::PadX, Key::PadY, Key::PadStart};

// The left stick as arrows: pushed past kStickOn of its travel it holds the arrow of that
// side, and lets go only back inside kStickOff, so a stick resting near the edge of the dead
// zone does not chatter. The engine repeats a held arrow on menus, as for a key.
constexpr int kStickOn = 16384;  // half way
constexpr int kStickOff = 9830;  // 30 %

}  // namespace

SdlEventMapper::~SdlEventMapper() { CloseControllers(); }

void SdlEventMapper::CloseControllers() {
  for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
  controllers_.clear();
}

void SdlEventMapper::AddController(int deviceIndex) {
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (!controller) {
    Log::Warning("input: game controller ", deviceIndex, " could not be opened: ", SDL_GetError());
    return;
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (controllers_.count(id)) {  // SDL reports a pad plugged in at start twice on some systems
    SDL_GameControllerClose(controller);
    return;
  }
  controllers_[id] = controller;
  const char* name = SDL_GameControllerName(controller);
  Log::Info("input: game controller connected: ", name ? name : "(unnamed)");
}

void SdlEventMapper::RemoveController(SDL_JoystickID id, InputState& state) {
  auto it = controllers_.find(id);
  if (it == controllers_.end()) return;
  SDL_GameControllerClose(it->second);
  controllers_.erase(it);
  Log::Info("input: game controller disconnected");
  // Its releases will never come; a pulled pad must not leave a jump held.
  for (Key k : kPadKeys) state.keysHeld[int(k)] = false;
  ReleaseStick(state);
}

void SdlEventMapper::ApplyControllerButton(const SDL_ControllerButtonEvent& button, bool down, InputState& state) {
  Key k;
  if (!PadKeyFor(button.button, k)) return;
  const int i = int(k);
  if (down && !state.keysHeld[i]) state.keysDown[i] = true;
  state.keysHeld[i] = down;
}

void SdlEventMapper::ApplyControllerAxis(const SDL_ControllerAxisEvent& axis, InputState& state) {
  int index;
  Key negative, positive;
  if (axis.axis == SDL_CONTROLLER_AXIS_LEFTX) index = 0, negative = Key::Left, positive = Key::Right;
  else if (axis.axis == SDL_CONTROLLER_AXIS_LEFTY) index = 1, negative = Key::Up, positive = Key::Down;
  else return;
  const int v = axis.value;
  int side = stick_[index];
  if (side == 0 && v >= kStickOn) side = 1;
  else if (side == 0 && v <= -kStickOn) side = -1;
  else if (side != 0 && v * side < kStickOff) side = (v >= kStickOn) ? 1 : (v <= -kStickOn ? -1 : 0);
  if (side == stick_[index]) return;
  if (stick_[index] != 0) state.keysHeld[int(stick_[index] < 0 ? negative : positive)] = false;
  stick_[index] = side;
  if (side != 0) {
    const int k = int(side < 0 ? negative : positive);
    if (!state.keysHeld[k]) state.keysDown[k] = true;
    state.keysHeld[k] = true;
  }
}

void SdlEventMapper::ReleaseStick(InputState& state) {
  const Key keys[2][2] = {{Key::Left, Key::Right}, {Key::Up, Key::Down}};
  for (int i = 0; i < 2; ++i)
    if (stick_[i] != 0) state.keysHeld[int(keys[i][stick_[i] < 0 ? 0 : 1])] = false;
  stick_[0] = stick_[1] = 0;
}

void SdlEventMapper::SetSizes(glm::ivec2 windowPoints, glm::ivec2 drawablePixels) {
  drawable_ = glm::vec2(drawablePixels);
  if (windowPoints.x > 0 && windowPoints.y > 0) pointsToPixels_ = glm::vec2(drawablePixels) / glm::vec2(windowPoints);
}

glm::vec2 SdlEventMapper::FromPoints(int x, int y) const { return glm::vec2(float(x), float(y)) * pointsToPixels_; }

void SdlEventMapper::PointerPress(glm::vec2 at, InputState& state) {
  state.pointerPosition = at;
  state.pointerDown = true;
  state.pointerHeld = true;
}

void SdlEventMapper::PointerRelease(glm::vec2 at, InputState& state) {
  state.pointerPosition = at;
  state.pointerUp = true;
  state.pointerHeld = false;
}

bool SdlEventMapper::Apply(const SDL_Event& event, InputState& state, WindowEvents& events) {
  switch (event.type) {
    case SDL_QUIT: state.quitRequested = true; break;
    case SDL_WINDOWEVENT: ApplyWindow(event.window, state, events); break;
    case SDL_KEYDOWN: return ApplyKey(event.key, true, state);
    case SDL_KEYUP: ApplyKey(event.key, false, state); break;
    case SDL_TEXTINPUT:
      // Composed text (an input method's too); a text field reads it, nothing else does.
      state.text += event.text.text;
      break;
    case SDL_DROPFILE:
      // SDL hands over the path's memory; the game takes a copy (a song to import).
      if (event.drop.file) {
        state.dropped.emplace_back(event.drop.file);
        SDL_free(event.drop.file);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& b = event.button;
      if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT || fingerDown_) break;
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      if (down == mouseDown_) break;  // a press we never saw released, or the reverse
      mouseDown_ = down;
      if (down) PointerPress(FromPoints(b.x, b.y), state);
      else PointerRelease(FromPoints(b.x, b.y), state);
      break;
    }
    case SDL_MOUSEMOTION:
      // The position follows the mouse while no finger owns the pointer, held or not.
      if (event.motion.which != SDL_TOUCH_MOUSEID && !fingerDown_)
        state.pointerPosition = FromPoints(event.motion.x, event.motion.y);
      break;
    case SDL_CONTROLLERDEVICEADDED: AddController(event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: RemoveController(event.cdevice.which, state); break;
    case SDL_CONTROLLERBUTTONDOWN: ApplyControllerButton(event.cbutton, true, state); break;
    case SDL_CONTROLLERBUTTONUP: ApplyControllerButton(event.cbutton, false, state); break;
    case SDL_CONTROLLERAXISMOTION: ApplyControllerAxis(event.caxis, state); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: ApplyFinger(event.tfinger, event.type, state); break;
    default: break;
  }
  return false;
}

bool SdlEventMapper::ApplyKey(const SDL_KeyboardEvent& key, bool down, InputState& state) {
  Key k;
  if (!KeyFor(key.keysym.sym, k)) return false;
  int i = static_cast<int>(k);
  state.keysHeld[i] = down;
  // Auto-repeat keeps the key held but is not a new press, except for backspace, which a
  // player holds to wipe a text field.
  if (down && key.repeat && k == Key::Backspace) state.keysDown[i] = true;
  if (!down || key.repeat) return false;
  state.keysDown[i] = true;
  return k == Key::F11;
}

void SdlEventMapper::ApplyFinger(const SDL_TouchFingerEvent& finger, Uint32 type, InputState& state) {
  glm::vec2 at = glm::vec2(finger.x, finger.y) * drawable_;
  if (type == SDL_FINGERDOWN) {
    if (fingerDown_ || mouseDown_) return;  // only the first finger is the pointer
    fingerDown_ = true;
    finger_ = finger.fingerId;
    PointerPress(at, state);
    return;
  }
  if (!fingerDown_ || finger.fingerId != finger_) return;
  if (type == SDL_FINGERUP) {
    fingerDown_ = false;
    PointerRelease(at, state);
  } else {
    state.pointerPosition = at;
  }
}

void SdlEventMapper::ApplyWindow(const SDL_WindowEvent& window, InputState& state, WindowEvents& events) {
  switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE: state.quitRequested = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      hadFocus_ = focused_ = true;
      events.focusGained = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      focused_ = false;
      if (hadFocus_) events.focusLost = true;
      // The release may never arrive once focus is gone; do not leave the pointer held.
      if (mouseDown_ || fingerDown_) {
        mouseDown_ = fingerDown_ = false;
        PointerRelease(state.pointerPosition, state);
      }
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      minimized_ = true;
      events.minimized = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      if (minimized_) events.restored = true;
      minimized_ = false;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: events.resized = true; break;
    default: break;
  }
}

}  // namespace lb
