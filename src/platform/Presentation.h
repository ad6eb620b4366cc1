// What the game shows, as components: meshes with a material colour, cameras, animation
// controllers, and the interface's text and images. Headless they are plain data that tests
// read; the renderer draws them when there is a window.
#pragma once

#include "platform/World.h"

#include <string>
#include <vector>

namespace lb {

/// A built-in mesh drawn with a material. `mesh`: "box", "sphere", "cylinder", "capsule",
/// "quad", "coin". `material`: "course" (curved horizon and fog from "_CamPos"), "lit", "unlit".
class MeshRenderer final : public Component {
  LB_COMPONENT(MeshRenderer)
public:
  std::string mesh = "box";
  std::string material = "lit";
  glm::vec4 color{1.0f};  ///< the material's "_Color"
  static void Fields(FieldList<MeshRenderer>& f) {
    f("mesh", &MeshRenderer::mesh)("material", &MeshRenderer::material)("color", &MeshRenderer::color);
  }
  void SetColor(const glm::vec4& c) { color = c; }
};

/// A camera. The main camera is the one tagged "MainCamera".
class Camera final : public Component {
  LB_COMPONENT(Camera)
public:
  float fieldOfView = 60.0f;  ///< vertical, degrees
  bool orthographic = false;
  float orthographicSize = 5.0f;  ///< half the view's height
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  LayerMask cullingMask{0xFFFFFFFFu};
  int depth = 0;               ///< cameras draw in rising depth
  bool clearColor = true;      ///< clear to backgroundColor, else only depth
  glm::vec4 backgroundColor{0.1f, 0.1f, 0.15f, 1.0f};
  static void Fields(FieldList<Camera>& f) {
    f("fieldOfView", &Camera::fieldOfView)("orthographic", &Camera::orthographic)(
        "orthographicSize", &Camera::orthographicSize)("nearClip", &Camera::nearClip)("farClip", &Camera::farClip)(
        "cullingMask", &Camera::cullingMask)("depth", &Camera::depth)("clearColor", &Camera::clearColor)(
        "backgroundColor", &Camera::backgroundColor);
  }
};

/// An animation controller: named states and trigger-driven transitions from data.
///   "states": ["Idle", "Run", "Dead"], "transitions": [{"from": "Any", "trigger": "Die", "to": "Dead"}]
/// The first state is where it starts. A trigger with no transition from the current state stays
/// set until one applies or ResetTrigger, as a controller would hold it.
class Animator final : public Component {
  LB_COMPONENT(Animator)
public:
  struct Transition {
    std::string from;  ///< a state name, or "Any"
    std::string trigger;
    std::string to;
    static void Fields(StructFields<Transition>& f) {
      f("from", &Transition::from)("trigger", &Transition::trigger)("to", &Transition::to);
    }
  };
  std::vector<std::string> states;
  std::vector<Transition> transitions;
  static void Fields(FieldList<Animator>& f) { f("states", &Animator::states)("transitions", &Animator::transitions); }

  void SetTrigger(const std::string& trigger);
  void ResetTrigger(const std::string& trigger);
  /// Jumps to a state by name.
  void Play(const std::string& state);
  const std::string& CurrentState() const { return current_; }
  /// Every trigger set so far, oldest first (tests and the renderer's animation read it).
  const std::vector<std::string>& TriggerHistory() const { return history_; }
  /// Seconds since the current state began.
  float StateTime() const { return float(Time().time - enteredAt_); }

  void Awake() override;

private:
  void Apply();
  std::string current_;
  std::vector<std::string> pending_;
  std::vector<std::string> history_;
  double enteredAt_ = 0.0;
};

/// A text label of the interface.
class Text final : public Component {
  LB_COMPONENT(Text)
public:
  std::string text;
  float fontSize = 48.0f;  ///< in reference pixels (1080x1920 canvas)
  glm::vec4 color{1.0f};
  std::string alignment = "center";  ///< "left", "center", "right"
  static void Fields(FieldList<Text>& f) {
    f("text", &Text::text)("fontSize", &Text::fontSize)("color", &Text::color)("alignment", &Text::alignment);
  }
};

/// A coloured or drawn image of the interface; `sprite` names one of the game's own drawings.
class Image final : public Component {
  LB_COMPONENT(Image)
public:
  std::string sprite;
  glm::vec4 color{1.0f};
  float cornerRadius = 0.0f;
  static void Fields(FieldList<Image>& f) {
    f("sprite", &Image::sprite)("color", &Image::color)("cornerRadius", &Image::cornerRadius);
  }
};

/// Registers the engine's own component types (physics, presentation) with the registry.
void RegisterEngineComponents();

}  // namespace lb
