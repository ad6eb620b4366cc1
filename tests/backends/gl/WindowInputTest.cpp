// SDL events to InputState and WindowEvents (fed synthetic events, no window needed), and the
// real SDL window on a display.
#include "backends/sdl/SdlEventMapper.h"
#include "backends/sdl/SdlWindow.h"
#include "LeakHooks.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

namespace lb {
namespace {

// Positions are in window points, as SDL reports the mouse; scaling to pixels is left to the
// mapper. A `which` of SDL_TOUCH_MOUSEID marks a mouse event that SDL made out of a touch.
SDL_Event MouseButton(bool down, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, so the expected pixel is the
// fraction times the drawable size, with no step through window points.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// Only the key code is filled in. The scan code stays zero, so the mapper has to recognise keys by
// `sym`.
SDL_Event KeyEvent(bool down, SDL_Keycode sym, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event WindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// The pad's instance ID stays 0 and no pad need be open: the mapper takes the button all the same,
// which lets the button tests run without a controller.
SDL_Event PadButton(bool down, Uint8 button) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = button;
  e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

// SDL gives `which` two meanings: a device index when a pad is added, but an instance ID when one
// is removed. A caller must pass the right kind for `type`.
SDL_Event PadDevice(Uint32 type, Sint32 which) {
  SDL_Event e{};
  e.type = type;
  e.cdevice.which = which;
  return e;
}

SDL_Event PadAxis(Uint8 axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}

// The mapper and the input state live through all frames of a test, since focus, the tracked
// finger and held keys carry over from one frame to the next. Each test gets a fresh fixture, so
// nothing carries over between tests.
class EventMapperTest : public ::testing::Test {
protected:
  // A high-DPI window: 270x480 points drawn at 540x960 pixels.
  void SetUp() override { mapper_.SetSizes({270, 480}, {540, 960}); }
  // Runs one frame of events.
  void Frame(std::initializer_list<SDL_Event> events) {
    // This must come before the events: it ends the one-frame flags such as pointerDown and keeps
    // the held ones, so a flag seen after Frame was set by this frame's events.
    state_.BeginFrame();
    window_ = {};
    // Apply stands on the left of || so that it runs for every event. The other way round, once
    // toggled_ was true the remaining events would be skipped.
    for (const SDL_Event& e : events) toggled_ = mapper_.Apply(e, state_, window_) || toggled_;
  }
  SdlEventMapper mapper_;
  InputState state_;
  WindowEvents window_;
  // Frame does not reset this, so a check for false covers all the frames run so far.
  bool toggled_ = false;
};

TEST_F(EventMapperTest, MousePressHoldAndReleaseInDrawablePixels) {
  Frame({MouseButton(true, 100, 200)});
  EXPECT_TRUE(state_.pointerDown && state_.pointerHeld);
  // The drawable is twice the window size each way, so point (100, 200) becomes pixel (200, 400).
  EXPECT_EQ(state_.pointerPosition, glm::vec2(200, 400));
  Frame({});
  EXPECT_FALSE(state_.pointerDown);
  EXPECT_TRUE(state_.pointerHeld);
  // The release comes at another place than the press, with no motion event between, so the
  // position must be taken from the release itself.
  Frame({MouseButton(false, 50, 60)});
  EXPECT_TRUE(state_.pointerUp);
  EXPECT_FALSE(state_.pointerHeld);
  EXPECT_EQ(state_.pointerPosition, glm::vec2(100, 120));
}

TEST_F(EventMapperTest, FirstFingerIsThePointerAndTouchMiceAreIgnored) {
  // The touch mouse at point (135, 120) lands on the same pixel as the finger, (270, 240), so the
  // position cannot show whether it was ignored. Its release in the next frame does: if it
  // counted, pointerUp would be set while finger 7 is still down.
  Frame({Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), MouseButton(true, 135, 120, SDL_TOUCH_MOUSEID)});
  EXPECT_TRUE(state_.pointerDown);
  EXPECT_EQ(state_.pointerPosition, glm::vec2(270, 240));
  // A second finger neither moves nor releases the pointer.
  Frame({Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), Finger(SDL_FINGERUP, 8, 0.9f, 0.9f),
         MouseButton(false, 135, 120, SDL_TOUCH_MOUSEID)});
  EXPECT_TRUE(state_.pointerHeld);
  EXPECT_FALSE(state_.pointerUp);
  EXPECT_EQ(state_.pointerPosition, glm::vec2(270, 240));
  // Motion and release share a frame, and the pointer ends where the finger left: 0.1 of 540 is 54
  // and 0.1 of 960 is 96.
  Frame({Finger(SDL_FINGERMOTION, 7, 0.1f, 0.1f), Finger(SDL_FINGERUP, 7, 0.1f, 0.1f)});
  EXPECT_TRUE(state_.pointerUp);
  EXPECT_FALSE(state_.pointerHeld);
  EXPECT_EQ(state_.pointerPosition, glm::vec2(54, 96));
}

TEST_F(EventMapperTest, KeysRepeatWithoutNewPressesAndF11AsksForFullscreen) {
  // The keypad's Enter counts as the same key as the main one.
  Frame({KeyEvent(true, SDLK_SPACE), KeyEvent(true, SDLK_KP_ENTER)});
  EXPECT_TRUE(state_.KeyDown(Key::Space) && state_.KeyHeld(Key::Space));
  EXPECT_TRUE(state_.KeyDown(Key::Enter));
  Frame({KeyEvent(true, SDLK_SPACE, true), KeyEvent(true, SDLK_a)});
  EXPECT_FALSE(state_.KeyDown(Key::Space));
  EXPECT_TRUE(state_.KeyHeld(Key::Space));
  EXPECT_FALSE(toggled_);
  // F11 does two things at once: it is an ordinary key press in the state and makes Apply return
  // true.
  Frame({KeyEvent(false, SDLK_SPACE), KeyEvent(true, SDLK_F11)});
  EXPECT_FALSE(state_.KeyHeld(Key::Space));
  EXPECT_TRUE(state_.KeyDown(Key::F11));
  EXPECT_TRUE(toggled_);
}

TEST_F(EventMapperTest, FocusLossCountsOnlyAfterFocusWasHad) {
  // A bare X server never gives focus; losing what was never had is not a pause.
  Frame({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
  EXPECT_FALSE(window_.focusLost);
  EXPECT_FALSE(mapper_.InBackground());
  Frame({WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), MouseButton(true, 10, 10)});
  EXPECT_TRUE(window_.focusGained);
  // Losing focus with the button held releases the pointer: its release may never come.
  Frame({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
  EXPECT_TRUE(window_.focusLost);
  EXPECT_TRUE(mapper_.InBackground());
  EXPECT_TRUE(state_.pointerUp);
  EXPECT_FALSE(state_.pointerHeld);
  Frame({WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)});
  EXPECT_FALSE(mapper_.InBackground());
}

TEST_F(EventMapperTest, MinimiseRestoreAndClose) {
  // Unlike a lost focus, minimising counts as background even though this window never had focus.
  Frame({WindowEvent(SDL_WINDOWEVENT_MINIMIZED)});
  EXPECT_TRUE(window_.minimized);
  EXPECT_TRUE(mapper_.InBackground());
  Frame({WindowEvent(SDL_WINDOWEVENT_RESTORED)});
  EXPECT_TRUE(window_.restored);
  EXPECT_FALSE(mapper_.InBackground());
  EXPECT_FALSE(state_.quitRequested);
  // Closing is reported in the input state, not in WindowEvents, the same flag that SDL_QUIT sets.
  Frame({WindowEvent(SDL_WINDOWEVENT_CLOSE)});
  EXPECT_TRUE(state_.quitRequested);
}

TEST_F(EventMapperTest, PadButtonsComeInAsThePadKeysAndTheDpadAsArrows) {
  struct Case {
    Uint8 button;
    Key key;
  };
  const Case cases[] = {{SDL_CONTROLLER_BUTTON_A, Key::PadA},          {SDL_CONTROLLER_BUTTON_B, Key::PadB},
                        {SDL_CONTROLLER_BUTTON_X, Key::PadX},          {SDL_CONTROLLER_BUTTON_Y, Key::PadY},
                        {SDL_CONTROLLER_BUTTON_START, Key::PadStart},  {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::Up},
                        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::Down},  {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left},
                        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Right}};
  for (const Case& c : cases) {
    SCOPED_TRACE(KeyName(c.key));
    Frame({PadButton(true, c.button)});
    EXPECT_TRUE(state_.KeyDown(c.key));
    EXPECT_TRUE(state_.KeyHeld(c.key));
    Frame({});
    EXPECT_FALSE(state_.KeyDown(c.key)) << "a held button pressed again";
    EXPECT_TRUE(state_.KeyHeld(c.key));
    // Each case lets go of its button, so nothing is held when the check over all keys below
    // starts.
    Frame({PadButton(false, c.button)});
    EXPECT_FALSE(state_.KeyHeld(c.key));
  }
  // Buttons the game has no use for change nothing.
  Frame({PadButton(true, SDL_CONTROLLER_BUTTON_LEFTSHOULDER), PadButton(true, SDL_CONTROLLER_BUTTON_GUIDE)});
  for (int k = 0; k < int(Key::Count); ++k) EXPECT_FALSE(state_.keysHeld[k]) << KeyName(Key(k));
  EXPECT_FALSE(state_.pointerDown || state_.pointerHeld) << "a pad button moved the pointer";
}

// The arrow is pressed at one threshold and released at a lower one, so a stick resting near
// either does not flicker. The steps fix these only loosely: a press must come somewhere between
// 8000 and 20000, a release between 12000 and 5000.
TEST_F(EventMapperTest, TheLeftStickPastItsDeadZoneHoldsAnArrowAndLetsGoOnlyWellInside) {
  // One axis move a frame; what the arrows are after it.
  struct Step {
    Uint8 axis;
    Sint16 value;
    Key held;  // Key::Count: no arrow held
    // Whether the arrow counts as newly pressed in this step's frame.
    bool down;
  };
  const Step steps[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, 8000, Key::Count, false},   // inside the dead zone
      {SDL_CONTROLLER_AXIS_LEFTX, 20000, Key::Right, true},   // pushed past half way
      {SDL_CONTROLLER_AXIS_LEFTX, 32767, Key::Right, false},  // further: still held, no new press
      {SDL_CONTROLLER_AXIS_LEFTX, 12000, Key::Right, false},  // back, but not inside 30 %
      {SDL_CONTROLLER_AXIS_LEFTX, 5000, Key::Count, false},   // inside: let go
      {SDL_CONTROLLER_AXIS_LEFTX, -30000, Key::Left, true},   // the other way
      {SDL_CONTROLLER_AXIS_LEFTX, 30000, Key::Right, true},   // flicked across
      {SDL_CONTROLLER_AXIS_LEFTX, 0, Key::Count, false},
      {SDL_CONTROLLER_AXIS_LEFTY, -20000, Key::Up, true},  // y: up is negative
      {SDL_CONTROLLER_AXIS_LEFTY, 0, Key::Count, false},
      {SDL_CONTROLLER_AXIS_LEFTY, 25000, Key::Down, true},
      {SDL_CONTROLLER_AXIS_RIGHTX, 30000, Key::Down, false},  // another stick changes nothing
  };
  const Key arrows[] = {Key::Left, Key::Right, Key::Up, Key::Down};
  int i = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(i++);
    Frame({PadAxis(st.axis, st.value)});
    // All four arrows are checked at each step, so the flick from -30000 to 30000 also proves that
    // Left is let go in the frame that presses Right. In the last step Down is still held from the
    // step before, and must stay so.
    for (Key k : arrows) {
      EXPECT_EQ(state_.KeyHeld(k), k == st.held) << KeyName(k);
      EXPECT_EQ(state_.KeyDown(k), k == st.held && st.down) << KeyName(k);
    }
  }
}

TEST_F(EventMapperTest, ADeviceThatCannotBeOpenedIsSkippedAndAnUnknownRemovalIgnored) {
  Frame({PadDevice(SDL_CONTROLLERDEVICEADDED, 99)});
  EXPECT_EQ(mapper_.OpenControllers(), 0);
  // The press comes first in the frame, so a removal that wrongly cleared the pad keys would show
  // up as PadA no longer held.
  Frame({PadButton(true, SDL_CONTROLLER_BUTTON_A), PadDevice(SDL_CONTROLLERDEVICEREMOVED, 99)});
  EXPECT_TRUE(state_.KeyHeld(Key::PadA)) << "the removal of a pad never opened released another's button";
}

TEST(SdlControllers, APluggedPadOpensAndItsRemovalReleasesItsButtons) {
  // A virtual pad stands in for a real one; without it (an SDL built without them) the case is skipped.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
  // Six axes, the full set of controller buttons and no hats. The result is a device index, or
  // negative on failure.
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0);
  if (index < 0 || !SDL_IsGameController(index)) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    GTEST_SKIP() << "no virtual game controller: " << SDL_GetError();
  }
  {
    // The inner scope destroys the mapper before the pad is detached and the subsystem shut down.
    SdlEventMapper mapper;
    InputState state;
    WindowEvents window;
    mapper.Apply(PadDevice(SDL_CONTROLLERDEVICEADDED, index), state, window);
    mapper.Apply(PadDevice(SDL_CONTROLLERDEVICEADDED, index), state, window);
    ASSERT_EQ(mapper.OpenControllers(), 1) << "a pad reported twice opened twice";
    // The removal event needs the instance ID, which can be looked up by index only while the pad
    // is attached.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    mapper.Apply(PadButton(true, SDL_CONTROLLER_BUTTON_A), state, window);
    ASSERT_TRUE(state.KeyHeld(Key::PadA));
    state.BeginFrame();
    mapper.Apply(PadDevice(SDL_CONTROLLERDEVICEREMOVED, id), state, window);
    EXPECT_EQ(mapper.OpenControllers(), 0);
    EXPECT_FALSE(state.KeyHeld(Key::PadA)) << "a pulled pad left its jump held";
  }
  SDL_JoystickDetachVirtual(index);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST(SdlWindow, OpensPortraitWithACoreContextAndReportsQuit) {
  std::string why;
  if (!test::EnsureDisplay(why)) GTEST_SKIP() << why;
  WindowConfig config;
  config.hidden = true;
  auto window = test::OpenTestWindow(config);
  ASSERT_TRUE(window);
  EXPECT_GE(window->GlVersion(), 33);
  EXPECT_EQ(window->WindowSize(), glm::ivec2(540, 960));
  EXPECT_EQ(window->DrawableSize(), glm::ivec2(540, 960));  // Xvfb has no high-DPI scale
  InputState state;
  window->Poll(state);
  // The hidden window has not been given focus, and that alone must not count as being in the
  // background.
  EXPECT_FALSE(window->InBackground());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // The event goes through SDL's own queue, so this covers Poll as well as the mapping.
  SDL_PushEvent(&quit);
  window->Poll(state);
  EXPECT_TRUE(state.quitRequested);
}

}  // namespace
}  // namespace lb
