// What the game shows, as components: meshes with a material colour, cameras, animation
// controllers, and the interface's text and images. Headless they are plain data that tests
// read; the renderer draws them when there is a window.
#pragma once

#include "platform/World.h"

#include <cstdint>
#include <memory>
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
  /// The mesh's size in the object's own space (before its transform), so a platform can be
  /// drawn at its collider's size while its transform stays unscaled for physics.
  glm::vec3 size{1.0f};
  /// How much of the world's "_Beat" pulse it follows (0 none, 1 all): its drawn size grows by
  /// `beatPulse` x "_Beat".y and its colour brightens by `beatPulse` x "_Beat".x; the object and
  /// its collider keep their size.
  float beatPulse = 0.0f;
  static void Fields(FieldList<MeshRenderer>& f) {
    f("mesh", &MeshRenderer::mesh)("material", &MeshRenderer::material)("color", &MeshRenderer::color)(
        "size", &MeshRenderer::size)("beatPulse", &MeshRenderer::beatPulse);
  }
  /// A runtime tint over `color`, as a material's "_Color" tints its texture: rgb multiplies,
  /// alpha is ignored, so white shows the authored look and no tint makes an object see-through.
  glm::vec4 tint{1.0f};
  void SetColor(const glm::vec4& c) { color = c; }
  void SetTint(const glm::vec4& t) { tint = t; }
  void OnEnable() override;
  void OnDisable() override;

private:
  friend class LiveRenderables;
  int liveIndex_ = -1;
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
  int depth = 0;           ///< cameras draw in rising depth
  bool clearColor = true;  ///< clear to backgroundColor, else only depth
  glm::vec4 backgroundColor{0.1f, 0.1f, 0.15f, 1.0f};
  /// With alpha above 0 the background is a sky: backgroundColor overhead fading to this at the
  /// horizon, and the course's fog takes this colour (unless the world sets "_FogColor").
  glm::vec4 horizonColor{0.0f};
  static void Fields(FieldList<Camera>& f) {
    f("fieldOfView", &Camera::fieldOfView)("orthographic", &Camera::orthographic)(
        "orthographicSize", &Camera::orthographicSize)("nearClip", &Camera::nearClip)("farClip", &Camera::farClip)(
        "cullingMask", &Camera::cullingMask)("depth", &Camera::depth)("clearColor", &Camera::clearColor)(
        "backgroundColor", &Camera::backgroundColor)("horizonColor", &Camera::horizonColor);
  }
  void OnEnable() override;
  void OnDisable() override;

private:
  friend class LiveRenderables;
  int liveIndex_ = -1;
};

/// The scene's directional light: it shines along its object's forward (+z). The renderer uses
/// the first live one; with none it keeps its default light.
class Light final : public Component {
  LB_COMPONENT(Light)
public:
  glm::vec3 color{1.0f};
  float intensity = 0.8f;
  glm::vec3 ambient{0.45f, 0.45f, 0.5f};  ///< light everywhere, added to the direct light
  static void Fields(FieldList<Light>& f) {
    f("color", &Light::color)("intensity", &Light::intensity)("ambient", &Light::ambient);
  }
  void OnEnable() override;
  void OnDisable() override;

private:
  friend class LiveRenderables;
  int liveIndex_ = -1;
};

/// The live (enabled and active) mesh renderers, cameras and lights of one world, kept by their
/// OnEnable/OnDisable so drawing never walks the object tree. Their order is not meaningful.
class LiveRenderables {
public:
  /// The lists of `world`; the reference holds until the world's last such component goes.
  static LiveRenderables& Of(const World& world);
  const std::vector<MeshRenderer*>& meshRenderers() const { return meshRenderers_; }
  const std::vector<Camera*>& cameras() const { return cameras_; }
  const std::vector<Light*>& lights() const { return lights_; }

  /// Called by the components' OnEnable/OnDisable; adding twice or removing an absent one is harmless.
  static void Add(MeshRenderer* c);
  static void Add(Camera* c);
  static void Add(Light* c);
  static void Remove(MeshRenderer* c);
  static void Remove(Camera* c);
  static void Remove(Light* c);

private:
  template <class T>
  static void AddTo(T* c, std::vector<T*> LiveRenderables::*list);
  template <class T>
  static void RemoveFrom(T* c, std::vector<T*> LiveRenderables::*list);
  bool Empty() const { return meshRenderers_.empty() && cameras_.empty() && lights_.empty(); }
  std::vector<MeshRenderer*> meshRenderers_;
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
};

/// One key of an animated number: [time, value] in data, time in seconds from the clip's start.
struct AnimationFloatKey {
  float time = 0.0f;
  float value = 0.0f;
};
/// One key of an animated vector: [time, [x, y, z]] in data.
struct AnimationVec3Key {
  float time = 0.0f;
  glm::vec3 value{0.0f};
};
template <>
struct FieldTraits<AnimationFloatKey> {
  static void Load(AnimationFloatKey& v, const nlohmann::json& j, LoadContext& ctx);
  static void Remap(AnimationFloatKey&, const RefRemap&) {}
  static nlohmann::json Dump(const AnimationFloatKey& v) { return {v.time, v.value}; }
};
template <>
struct FieldTraits<AnimationVec3Key> {
  static void Load(AnimationVec3Key& v, const nlohmann::json& j, LoadContext& ctx);
  static void Remap(AnimationVec3Key&, const RefRemap&) {}
  static nlohmann::json Dump(const AnimationVec3Key& v) { return {v.time, {v.value.x, v.value.y, v.value.z}}; }
};

class Image;
class Text;

/// An animation controller: named states and trigger-driven transitions from data, and clips
/// that animate the object while their state is current (format in docs/animation.md).
///   "states": ["Idle", "Run", "Dead"], "transitions": [{"from": "Any", "trigger": "Die", "to": "Dead"}]
/// The first state is where it starts. A trigger with no transition from the current state stays
/// set until one applies or ResetTrigger, as a controller would hold it. An "Any" transition into
/// the state already current takes the trigger and leaves the state (and its clip) running.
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
  /// What a state shows while it is current. Keys are sorted by time; an empty track is not written.
  struct Clip {
    std::string state;
    float length = 0.0f;  ///< seconds; 0 or less: the time of the clip's last key
    bool loop = false;
    std::string next;                          ///< state entered when a non-looping clip ends; empty: stay
    std::string ease = "linear";               ///< "linear" or "smooth" (smoothstep between keys)
    bool unscaled = false;                     ///< runs on real time, not game time
    std::vector<AnimationVec3Key> scale;       ///< local scale
    std::vector<AnimationVec3Key> position;    ///< offset from the local position at wake
    std::vector<AnimationFloatKey> rotationZ;  ///< degrees about local z, on top of the rotation at wake
    std::vector<AnimationFloatKey> rotationX;  ///< degrees about local x, likewise (z applies first)
    std::vector<AnimationFloatKey> alpha;      ///< factor on the authored alpha of Image and Text
    static void Fields(StructFields<Clip>& f) {
      f("state", &Clip::state)("length", &Clip::length)("loop", &Clip::loop)("next", &Clip::next)("ease", &Clip::ease)(
          "unscaled", &Clip::unscaled)("scale", &Clip::scale)("position", &Clip::position)(
          "rotationZ", &Clip::rotationZ)("rotationX", &Clip::rotationX)("alpha", &Clip::alpha);
    }
  };
  std::vector<std::string> states;
  std::vector<Transition> transitions;
  std::vector<Clip> clips;
  static void Fields(FieldList<Animator>& f) {
    f("states", &Animator::states)("transitions", &Animator::transitions)("clips", &Animator::clips);
  }

  /// How many entries TriggerHistory keeps.
  static constexpr std::size_t kHistoryLimit = 64;

  /// Sets a trigger; setting one that is already pending changes nothing but the history.
  void SetTrigger(const std::string& trigger);
  void ResetTrigger(const std::string& trigger);
  /// Jumps to a state by name, restarting its clip even when it is the current state.
  void Play(const std::string& state);
  const std::string& CurrentState() const { return current_; }
  /// The latest triggers set (at most kHistoryLimit), oldest first.
  const std::vector<std::string>& TriggerHistory() const { return history_; }
  /// Triggers set and not yet taken by a transition, oldest first.
  const std::vector<std::string>& PendingTriggers() const { return pending_; }
  /// Seconds of game time since the current state began.
  float StateTime() const { return float(Time().time - enteredAt_); }

  void Awake() override;
  /// Samples the current clip after every Update, so a state entered this frame shows at once
  /// and the clip wins over game code that moved the object in Update.
  void LateUpdate() override;

private:
  struct AlphaTarget {
    float authored = 1.0f;
    float written = -1.0f;  // what we last wrote, to notice the game setting a new colour
  };
  void Apply();
  void Enter(const std::string& state);
  void PrepareClips();
  bool FinishClipIfDone(const Clip& clip);
  void Sample(const Clip& clip, float t);
  void WriteAlpha(float factor);
  const Clip* FindClip(const std::string& state) const;
  std::string current_;
  std::vector<std::string> pending_;
  std::vector<std::string> history_;
  double enteredAt_ = 0.0;
  double enteredAtUnscaled_ = 0.0;
  int clipIndex_ = -1;  // the current state's clip, or -1
  bool prepared_ = false;
  glm::vec3 basePosition_{0.0f};
  glm::quat baseRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Ref<Image> image_;
  Ref<Text> text_;
  AlphaTarget imageAlpha_;
  AlphaTarget textAlpha_;
};

/// A text label of the interface, drawn inside its element's rectangle as aligned. Sizes are
/// reference pixels (1080x1920 canvas) and scale with the canvas and the element.
class Text final : public Component {
  LB_COMPONENT(Text)
public:
  std::string text;
  float fontSize = 48.0f;
  glm::vec4 color{1.0f};
  std::string alignment = "center";          ///< "left", "center", "right"
  std::string verticalAlignment = "middle";  ///< "top", "middle", "bottom"
  float outlineWidth = 0.0f;                 ///< no outline when 0
  glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
  glm::vec2 shadowOffset{0.0f};  ///< y up, as the layout; no shadow when zero
  glm::vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.5f};
  static void Fields(FieldList<Text>& f) {
    f("text", &Text::text)("fontSize", &Text::fontSize)("color", &Text::color)("alignment", &Text::alignment)(
        "verticalAlignment", &Text::verticalAlignment)("outlineWidth", &Text::outlineWidth)(
        "outlineColor", &Text::outlineColor)("shadowOffset", &Text::shadowOffset)("shadowColor", &Text::shadowColor);
  }
};

/// Pixels made while the game runs (the death capture) for an Image to show in place of its
/// sprite. Whoever fills it calls Changed() after each change, so the drawn texture follows.
struct RuntimePicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  ///< RGBA8, rows top-down
  uint64_t stamp = 0;
  void Changed() { stamp = ++lastStamp_; }
  bool empty() const { return width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * std::size_t(height) * 4; }

private:
  static inline uint64_t lastStamp_ = 0;
};

/// A coloured or drawn image of the interface filling its element's rectangle; `sprite` names one
/// of the game's own drawings (tinted by `color`), empty for a plain rounded rectangle.
class Image final : public Component {
  LB_COMPONENT(Image)
public:
  std::string sprite;
  glm::vec4 color{1.0f};
  float cornerRadius = 0.0f;    ///< reference pixels
  bool raycastTarget = false;   ///< takes presses like a button (without a click): a modal backdrop
  bool preserveAspect = false;  ///< fits the sprite's shape inside the rectangle about the pivot
  float outlineWidth = 0.0f;    ///< reference pixels inside the edge of a plain rectangle; none when 0
  glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
  /// Shown instead of the sprite while set (set by code, never by data; copies do not share it).
  std::shared_ptr<const RuntimePicture> picture;
  static void Fields(FieldList<Image>& f) {
    f("sprite", &Image::sprite)("color", &Image::color)("cornerRadius", &Image::cornerRadius)(
        "raycastTarget", &Image::raycastTarget)("preserveAspect", &Image::preserveAspect)(
        "outlineWidth", &Image::outlineWidth)("outlineColor", &Image::outlineColor);
  }
};

/// Registers the engine's own component types (physics, presentation, audio sources, video
/// players) with the registry.
void RegisterEngineComponents();

}  // namespace lb
