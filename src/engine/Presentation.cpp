// Animation controllers and the registration of the engine's own components.
#include "platform/Presentation.h"

#include "platform/AudioSource.h"
#include "platform/Interface.h"
#include "platform/Log.h"
#include "platform/PhysicsComponents.h"
#include "platform/Video.h"

#include <algorithm>
#include <cmath>

namespace lb {

void FieldTraits<AnimationFloatKey>::Load(AnimationFloatKey& v, const nlohmann::json& j, LoadContext& ctx) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number() || !detail::NumberFits<float>(j[0]) ||
      !detail::NumberFits<float>(j[1]))
    return detail::FieldProblem(ctx, "a key [time, value]", j);
  v.time = j[0].get<float>();
  v.value = j[1].get<float>();
}

void FieldTraits<AnimationVec3Key>::Load(AnimationVec3Key& v, const nlohmann::json& j, LoadContext& ctx) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !detail::NumberFits<float>(j[0]))
    return detail::FieldProblem(ctx, "a key [time, [x, y, z]]", j);
  v.time = j[0].get<float>();
  detail::LoadFloats<3>(&v.value.x, j[1], ctx);
}

namespace {

float Ease(float u, bool smooth) { return smooth ? u * u * (3.0f - 2.0f * u) : u; }

// Keys are sorted by time (PrepareClips); before the first and after the last the end key holds.
template <class Key>
auto SampleKeys(const std::vector<Key>& keys, float t, bool smooth) {
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  auto after = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Key& k) { return x < k.time; });
  const Key& b = *after;
  const Key& a = *(after - 1);
  float span = b.time - a.time;
  float u = span > 0.0f ? Ease((t - a.time) / span, smooth) : 1.0f;
  return a.value + (b.value - a.value) * u;
}

template <class Key>
float LastKeyTime(const std::vector<Key>& keys) {
  return keys.empty() ? 0.0f : keys.back().time;
}

template <class Key>
bool SortKeys(std::vector<Key>& keys) {
  auto byTime = [](const Key& a, const Key& b) { return a.time < b.time; };
  if (std::is_sorted(keys.begin(), keys.end(), byTime)) return false;
  std::stable_sort(keys.begin(), keys.end(), byTime);
  return true;
}

}  // namespace

void Animator::Awake() {
  basePosition_ = transform()->localPosition();
  baseRotation_ = transform()->localRotation();
  if (current_.empty() && !states.empty()) Enter(states.front());
}

void Animator::SetTrigger(const std::string& trigger) {
  // The screen manager sets a trigger every frame: the history is capped and a trigger that is
  // already pending is not queued twice, so neither grows over a long session.
  if (history_.size() >= kHistoryLimit) history_.erase(history_.begin());
  history_.push_back(trigger);
  if (std::find(pending_.begin(), pending_.end(), trigger) == pending_.end()) pending_.push_back(trigger);
  Apply();
}

void Animator::ResetTrigger(const std::string& trigger) { std::erase(pending_, trigger); }

void Animator::Play(const std::string& state) {
  if (std::find(states.begin(), states.end(), state) == states.end()) {
    Log::Warning("animator on ", gameObject()->name(), " has no state ", state);
    return;
  }
  Enter(state);
}

void Animator::Apply() {
  for (auto it = pending_.begin(); it != pending_.end();) {
    const Transition* t = nullptr;
    for (const Transition& tr : transitions)
      if (tr.trigger == *it && (tr.from == "Any" || tr.from == current_)) {
        t = &tr;
        break;
      }
    if (!t) {
      ++it;
      continue;
    }
    // A trigger set every frame through "Any" would otherwise restart the state's clip forever.
    if (!(t->from == "Any" && t->to == current_)) Enter(t->to);
    it = pending_.erase(it);
  }
}

void Animator::Enter(const std::string& state) {
  current_ = state;
  enteredAt_ = Time().time;
  enteredAtUnscaled_ = Time().unscaledTime;
  const Clip* clip = FindClip(state);
  clipIndex_ = clip ? int(clip - clips.data()) : -1;
}

const Animator::Clip* Animator::FindClip(const std::string& state) const {
  for (const Clip& c : clips)
    if (c.state == state) return &c;
  return nullptr;
}

void Animator::PrepareClips() {
  prepared_ = true;
  for (Clip& c : clips) {
    bool resorted = SortKeys(c.scale) | SortKeys(c.position) | SortKeys(c.rotationZ) | SortKeys(c.rotationX) |
                    SortKeys(c.alpha);
    if (resorted)
      Log::Warning("animator on ", gameObject()->name(), ": clip ", c.state, " has keys out of order; sorted");
    if (std::find(states.begin(), states.end(), c.state) == states.end())
      Log::Warning("animator on ", gameObject()->name(), ": clip for unknown state ", c.state);
    if (!c.next.empty() && std::find(states.begin(), states.end(), c.next) == states.end())
      Log::Warning("animator on ", gameObject()->name(), ": clip ", c.state, " leads to unknown state ", c.next);
    if (c.ease != "linear" && c.ease != "smooth") {
      Log::Warning("animator on ", gameObject()->name(), ": clip ", c.state, " has unknown ease ", c.ease, "; linear");
      c.ease = "linear";
    }
    if (c.length <= 0.0f)
      c.length = std::max({LastKeyTime(c.scale), LastKeyTime(c.position), LastKeyTime(c.rotationZ),
                           LastKeyTime(c.rotationX), LastKeyTime(c.alpha)});
  }
  // Clips were read after the state was entered (or re-read): find the current one again.
  const Clip* clip = FindClip(current_);
  clipIndex_ = clip ? int(clip - clips.data()) : -1;
}

void Animator::LateUpdate() {
  if (clips.empty()) return;
  if (!prepared_) PrepareClips();
  if (current_.empty() && !states.empty()) Enter(states.front());
  // A chain of short clips may end several times in one long frame; the bound keeps a cycle of
  // zero-length clips from spinning.
  for (int hops = 0; hops < 16 && clipIndex_ >= 0; ++hops)
    if (!FinishClipIfDone(clips[std::size_t(clipIndex_)])) break;
  if (clipIndex_ < 0) return;
  const Clip& clip = clips[std::size_t(clipIndex_)];
  float t = clip.unscaled ? float(Time().unscaledTime - enteredAtUnscaled_) : float(Time().time - enteredAt_);
  if (clip.loop) t = clip.length > 0.0f ? std::fmod(t, clip.length) : 0.0f;
  Sample(clip, t);
}

bool Animator::FinishClipIfDone(const Clip& clip) {
  if (clip.loop || clip.next.empty()) return false;
  double elapsed = clip.unscaled ? Time().unscaledTime - enteredAtUnscaled_ : Time().time - enteredAt_;
  if (elapsed < clip.length) return false;
  // The clip's last pose stays on the properties the next state does not animate.
  Sample(clip, clip.length);
  double overshoot = elapsed - clip.length;
  Enter(clip.next);
  // The next state began when the clip ended, not at this frame's start.
  enteredAt_ -= clip.unscaled ? 0.0 : overshoot;
  enteredAtUnscaled_ -= clip.unscaled ? overshoot : 0.0;
  return true;
}

void Animator::Sample(const Clip& clip, float t) {
  bool smooth = clip.ease == "smooth";
  Transform* tr = transform();
  if (!clip.scale.empty()) tr->SetLocalScale(SampleKeys(clip.scale, t, smooth));
  if (!clip.position.empty()) tr->SetLocalPosition(basePosition_ + SampleKeys(clip.position, t, smooth));
  if (!clip.rotationZ.empty() || !clip.rotationX.empty()) {
    float z = clip.rotationZ.empty() ? 0.0f : SampleKeys(clip.rotationZ, t, smooth);
    float x = clip.rotationX.empty() ? 0.0f : SampleKeys(clip.rotationX, t, smooth);
    tr->SetLocalRotation(baseRotation_ * EulerToQuat({x, 0.0f, z}));
  }
  if (!clip.alpha.empty()) WriteAlpha(SampleKeys(clip.alpha, t, smooth));
}

void Animator::WriteAlpha(float factor) {
  if (!image_) image_ = GetComponent<Image>();
  if (!text_) text_ = GetComponent<Text>();
  auto write = [factor](glm::vec4& color, AlphaTarget& target) {
    // Anything but our own last write is the game authoring a new colour: keep its alpha.
    if (color.a != target.written) target.authored = color.a;
    color.a = target.authored * factor;
    target.written = color.a;
  };
  if (Image* image = image_.Get()) write(image->color, imageAlpha_);
  if (Text* text = text_.Get()) write(text->color, textAlpha_);
}

void RegisterEngineComponents() {
  ComponentRegistry& r = ComponentRegistry::Global();
  r.Add<Rigidbody>();
  r.Add<BoxCollider>();
  r.Add<SphereCollider>();
  r.Add<CapsuleCollider>();
  r.Add<MeshCollider>();
  r.Add<MeshRenderer>();
  r.Add<Camera>();
  r.Add<Animator>();
  r.Add<Text>();
  r.Add<Image>();
  r.Add<Light>();
  r.Add<AudioSource>();
  r.Add<VideoPlayer>();
  RegisterInterfaceComponents();
}

}  // namespace lb
