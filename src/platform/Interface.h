// The interface layer: canvases that scale a reference layout to the drawable, rectangles laid
// out by anchors and pivots, buttons that call operations by name, and the system that lays the
// screens out, routes the pointer to the topmost element and draws images and texts. Layout and
// routing need no renderer, so headless runs press the same buttons a window would.
#pragma once

#include "platform/Presentation.h"
#include "platform/Render.h"

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lb {

/// The root of one screen tree. Its rectangle is the whole drawable, measured in reference
/// pixels: the drawable divided by the scale factor, by default exp(lerp(log(w/refW),
/// log(h/refH), match)).
class Canvas final : public Component {
  LB_COMPONENT(Canvas)
public:
  glm::vec2 referenceResolution{1080.0f, 1920.0f};
  float matchWidthOrHeight = 0.5f;  ///< 0: follow the width, 1: follow the height
  int sortOrder = 0;                ///< canvases draw in rising order; ties in the order they were enabled
  /// "MatchWidthOrHeight" (blend by matchWidthOrHeight), "Expand" (the reference area always
  /// fits: min of the two ratios) or "Shrink" (it always covers: max of the two).
  std::string screenMatchMode = "MatchWidthOrHeight";
  /// Off for what lies over the game's own screen (a flash, popups, dialogs, ads): screenshots
  /// the game takes of itself leave the canvas out.
  bool inScreenshots = true;
  static void Fields(FieldList<Canvas>& f) {
    f("referenceResolution", &Canvas::referenceResolution)("matchWidthOrHeight", &Canvas::matchWidthOrHeight)(
        "sortOrder", &Canvas::sortOrder)("screenMatchMode", &Canvas::screenMatchMode)("inScreenshots",
                                                                                      &Canvas::inScreenshots);
  }
  /// Drawable pixels per reference pixel at a drawable of `screen` pixels (1 when either is empty).
  float ScaleFactor(glm::ivec2 screen) const;
  void OnEnable() override;
  void OnDisable() override;
};

/// Where an interface element sits in its parent's rectangle. Anchors and pivot run 0..1 from the
/// bottom left. The Transform's local position x,y is the anchored position (reference pixels, y
/// up); its local scale and rotation turn and scale the element about its pivot.
class RectTransform final : public Component {
  LB_COMPONENT(RectTransform)
public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 sizeDelta{100.0f, 100.0f};  ///< reference pixels added to the anchors' span
  static void Fields(FieldList<RectTransform>& f) {
    f("anchorMin", &RectTransform::anchorMin)("anchorMax", &RectTransform::anchorMax)("pivot", &RectTransform::pivot)(
        "sizeDelta", &RectTransform::sizeDelta);
  }
};

/// Spaces its active children evenly along x, centred on its pivot, `spacing` reference pixels
/// apart (centre to centre), so a row of buttons closes up when one of them is hidden.
class LayoutRow final : public Component {
  LB_COMPONENT(LayoutRow)
public:
  float spacing = 160.0f;
  static void Fields(FieldList<LayoutRow>& f) { f("spacing", &LayoutRow::spacing); }
  void Update() override;
};

/// One operation a button calls: a method from the Methods list of a component type on `target`.
struct ButtonCall {
  Ref<GameObject> target;
  std::string component;  ///< type name ("UIManager")
  std::string method;     ///< operation name ("ShowSettingsUI")
  static void Fields(StructFields<ButtonCall>& f) {
    f("target", &ButtonCall::target)("component", &ButtonCall::component)("method", &ButtonCall::method);
  }
};

/// A pressable element; its hit area is its rectangle. A click (release over the element that
/// took the press) calls every `onClick` entry in order, then the listeners added in code.
class Button final : public Component {
  LB_COMPONENT(Button)
public:
  bool interactable = true;  ///< false: swallows presses without a click and draws faded
  std::vector<ButtonCall> onClick;
  float pressedScale = 0.92f;  ///< scale of the button's tree while it is held
  float disabledAlpha = 0.5f;  ///< alpha factor on the button's tree while not interactable
  static void Fields(FieldList<Button>& f) {
    f("interactable", &Button::interactable)("onClick", &Button::onClick)("pressedScale", &Button::pressedScale)(
        "disabledAlpha", &Button::disabledAlpha);
  }
  /// Adds a call made on every click after the `onClick` entries; listeners are not cloned.
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  /// Calls the entries and listeners as a click would, whether or not the button is interactable.
  /// An entry naming a missing object, component or method logs a warning and is skipped.
  void Click();

private:
  std::vector<std::function<void()>> listeners_;
};

/// A component that is an interface element of its own (the play area): the system gives it the
/// press and the click like a button's, and it decides what they do. Implement it beside Component.
class PointerReceiver {
public:
  virtual ~PointerReceiver() = default;
  /// The press began on this element (the topmost one under the pointer).
  virtual void OnPointerDown() {}
  /// The press that began here ended over this same element.
  virtual void OnPointerClick() = 0;
};

/// Calls operation `method` (from the Methods list) of the first `component` on `target`. False,
/// with a warning naming `caller`, when the target, the component or the method is missing.
bool CallMethod(GameObject* target, std::string_view component, std::string_view method, std::string_view caller);

/// Registers Canvas, RectTransform and Button with the component registry.
void RegisterInterfaceComponents();

/// A rectangle of the drawable in pixels, origin top left.
struct PixelRect {
  glm::vec2 topLeft{0.0f};
  glm::vec2 size{0.0f};
  glm::vec2 Center() const { return topLeft + size * 0.5f; }
  bool Contains(glm::vec2 p) const {
    return p.x >= topLeft.x && p.y >= topLeft.y && p.x <= topLeft.x + size.x && p.y <= topLeft.y + size.y;
  }
};

/// Lays out, routes the pointer to and draws the interface of one World (World::interface()).
class InterfaceSystem {
public:
  explicit InterfaceSystem(World& world) : world_(world) {}
  InterfaceSystem(const InterfaceSystem&) = delete;
  InterfaceSystem& operator=(const InterfaceSystem&) = delete;

  /// Hands this frame's pointer to the elements; the world calls it before physics each frame.
  void RoutePointer(const InputState& input);

  // ---- Keyboard and pad menus (InterfaceFocus.cpp) ----
  /// Whether arrows, Enter and the pad drive the buttons. On by default; the game turns it off
  /// while a run plays, so that Space and the pad's face buttons jump and nothing takes focus.
  void SetMenuKeys(bool on);
  /// Auto-repeat of a held arrow on menus, in real seconds: the pause before the first repeat
  /// and the time between repeats (the usual desktop feel).
  static constexpr double kRepeatDelay = 0.4;
  static constexpr double kRepeatInterval = 0.12;
  bool MenuKeys() const { return menuKeys_; }
  /// Gives the pad's keys their meaning for this frame: on menus A is Enter, B and Start are
  /// Escape; in a run A, B, X and Y are Space (held is held) and Start is Escape.
  void ApplyPadMeaning(InputState& input) const;
  /// Arrows move the focus to the nearest shown, interactable, uncovered button in their
  /// direction, and again every kRepeatInterval seconds once held for kRepeatDelay; Enter, or Space while a button has
  /// focus, clicks it as a tap would. A pointer press, a change in the set of such buttons or menu keys going off drop
  /// the focus. The world calls it after RoutePointer.
  void RouteKeys(const InputState& input);
  /// The button that has the keyboard focus, or nullptr.
  GameObject* FocusedElement() const { return focused_.Get(); }
  /// A modal dialog takes the keyboard: each frame's keys and typed text go to it
  /// (CapturedKeys()) and game code reads none of them, while arrows and Enter still move and
  /// press the focus among the buttons a tap could reach. With `typing`, Space is a typed
  /// character and presses no button. Capturing again replaces the earlier capture.
  void CaptureKeys(bool typing);
  /// Gives the keyboard back to the game; what was captured this frame is dropped.
  void ReleaseKeys();
  bool KeysCaptured() const { return captured_; }
  /// This frame's keys and text while captured (empty otherwise).
  const InputState& CapturedKeys() const { return capturedKeys_; }
  /// The world calls it after RouteKeys: while captured, moves the frame's keys and text out of
  /// `input` into the capture.
  void TakeCapturedKeys(InputState& input);
  /// True from a press that landed on an element (button, blocking image, play area) up to the
  /// frame of its release, so game code can ignore presses meant for the interface.
  bool PressOwnedByInterface() const { return owned_; }
  /// True while `key` is still held since its press clicked a focused button (Enter, Space or
  /// the pad's A), so game code does not read that press as its own once the menu is gone.
  bool KeyOwnedByInterface(Key key) const { return ownedKeys_[int(key)]; }
  /// The element that took the current press, or nullptr (none, or destroyed since).
  GameObject* PressedElement() const { return pressed_.Get(); }
  /// The element's rectangle in drawable pixels (the bounds when turned), or nothing when it is
  /// inactive or under no enabled canvas. Computed fresh: it holds for the current transforms.
  std::optional<PixelRect> ScreenRect(const GameObject& object) const;
  /// The topmost element that would take a press at `point` (drawable pixels), or nullptr.
  GameObject* ElementAt(glm::vec2 point) const;
  /// Draws every enabled canvas in sort order, depth first, with the 2D calls of `renderer`.
  /// Sprite textures are made on `renderer` and kept; a different renderer starts a new cache.
  /// For a `screenshot`, canvases without `inScreenshots` (and the videos on them) are left out.
  void Draw(Renderer& renderer, bool screenshot = false);
  /// Asks that the frame being made be drawn a second time for a screenshot as well; whoever
  /// draws the frames takes the request (once) and keeps the picture.
  void RequestScreenshot() { screenshotRequested_ = true; }
  bool TakeScreenshotRequest() { return std::exchange(screenshotRequested_, false); }

  /// Canvases register themselves while enabled; adding twice or removing an absent one is harmless.
  void AddCanvas(Canvas* canvas);
  void RemoveCanvas(Canvas* canvas);

private:
  /// Per canvas: drawable pixels per reference pixel, and the drawable's height in pixels.
  struct Frame {
    float scale = 1.0f;
    float height = 0.0f;
    bool inScreenshots = true;
  };
  /// One laid-out element. `toCanvas` maps its local space (origin at its pivot, y up, reference
  /// pixels) to its canvas's space (origin at the drawable's bottom left, y up).
  struct Node {
    GameObject* object = nullptr;
    glm::mat3 toCanvas{1.0f};
    glm::vec2 rectMin{0.0f};
    glm::vec2 size{0.0f};
    float alpha = 1.0f;
    Frame frame;
  };
  /// Where a node's rectangle lands on the drawable: centre and size in pixels, the turn
  /// (counter-clockwise degrees) and the pixels per local unit along x and y.
  struct Placement {
    glm::vec2 center{0.0f};
    glm::vec2 size{0.0f};
    float degrees = 0.0f;
    glm::vec2 scale{1.0f};
  };
  struct SpriteTexture {
    TextureId id = 0;
    glm::vec2 size{0.0f};
  };

  // Layout (InterfaceLayout.cpp). Careful: nodes_ holds raw pointers; it is rebuilt before each
  // use and read before any game code runs again.
  void LayOut(bool pressedLook) const;
  void LayOutTree(GameObject* object, const Node& parent, bool pressedLook) const;
  Node ChildNode(const Node& parent, GameObject& object, bool pressedLook) const;
  bool StartCanvas(const Canvas& canvas, Node& root) const;
  Placement Place(const Node& node, glm::vec2 rectMin, glm::vec2 size) const;
  bool Hits(const Node& node, glm::vec2 point) const;
  PixelRect Bounds(const Node& node) const;
  // Routing (InterfaceRouting.cpp).
  void Press(glm::vec2 point);
  void Release(glm::vec2 point);
  void ClearPress();
  GameObject* HandlerOf(GameObject& hit) const;
  // Focus (InterfaceFocus.cpp).
  std::vector<GameObject*> FocusCandidates() const;
  /// The arrow that moves the focus this frame (a new press or a held one's repeat), or Key::Count.
  Key ArrowThisFrame(const InputState& input);
  GameObject* TopmostAt(glm::vec2 point) const;
  // Drawing (InterfaceDraw.cpp).
  void DrawNode(Renderer& renderer, const Node& node);
  void DrawImage(Renderer& renderer, const Node& node, const Image& image);
  void DrawText(Renderer& renderer, const Node& node, const Text& text);
  void DrawFocusRing(Renderer& renderer, const Node& node);
  SpriteTexture TextureFor(Renderer& renderer, const std::string& sprite, float pixels);
  SpriteTexture TextureFor(Renderer& renderer, const std::shared_ptr<const RuntimePicture>& picture);
  void WarnOnce(const std::string& key, const std::string& line) const;

  World& world_;
  std::vector<Canvas*> canvases_;
  mutable std::vector<Node> nodes_;
  Ref<GameObject> pressed_;  // the element that took the press (its handler, or a blocking image)
  bool owned_ = false;
  bool clickable_ = false;  // the press began on an interactable button or a receiver
  bool releaseDone_ = false;
  bool menuKeys_ = true;
  bool captured_ = false;
  bool screenshotRequested_ = false;
  bool typing_ = false;
  InputState capturedKeys_;
  Ref<GameObject> focused_;
  bool ownedKeys_[int(Key::Count)] = {};  // held since their press clicked the focused button
  Key repeatKey_ = Key::Count;            // the arrow held since its press, for auto-repeat
  double nextRepeat_ = 0.0;               // real time of its next repeat
  std::vector<GameObject*> focusSet_;     // the buttons focus could go to when it was last moved; compared only
  Renderer* textureOwner_ = nullptr;
  std::map<std::pair<std::string, int>, SpriteTexture> textures_;
  struct PictureTexture {
    std::weak_ptr<const RuntimePicture> picture;
    SpriteTexture texture;
    uint64_t stamp = 0;
  };
  std::map<const RuntimePicture*, PictureTexture> pictureTextures_;
  mutable std::set<std::string> warned_;
};

}  // namespace lb
