// The carousel: its build on the first frame, the drag and release, the line and circle
// layouts, the snaps and the spin, the labels and hints, and play or buy.
#include "ui/CharacterScroller.h"

#include "platform/Interface.h"
#include "ui/PlayArea.h"
#include "platform/SingleInstance.h"

#include "audio/SoundManager.h"
#include "course/RigidPlayerController.h"
#include "economy/CoinManager.h"
#include "game/GameManager.h"
#include "platform/Interface.h"
#include "platform/Log.h"
#include "platform/PhysicsComponents.h"
#include "ui/Character.h"
#include "ui/CharacterManager.h"
#include "ui/PlayArea.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Marvolt {

using namespace lb;

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kSnapDoneAngle = 0.01f;
const glm::vec4 kWhite{1.0f};

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

void ShowPart(const Ref<GameObject>& object, bool visible) {
  if (object) object->SetActive(visible);
}

// Angle in radians between two directions; 0 when either is too short to have one.
float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
  const float lengths = glm::length(a) * glm::length(b);
  if (lengths < 1e-15f) return 0.0f;
  return std::acos(std::clamp(glm::dot(a, b) / lengths, -1.0f, 1.0f));
}
}  // namespace

void CharacterScroller::Fields(FieldList<CharacterScroller>& f) {
  f("characterScrollerCamera", &CharacterScroller::characterScrollerCamera)("minScale", &CharacterScroller::minScale)(
      "maxScale", &CharacterScroller::maxScale)("characterSpace", &CharacterScroller::characterSpace)(
      "moveForwardAmount", &CharacterScroller::moveForwardAmount)(
      "swipeThresholdX", &CharacterScroller::swipeThresholdX)("rotateSpeed", &CharacterScroller::rotateSpeed)(
      "snapTime", &CharacterScroller::snapTime)("resetRotateSpeed", &CharacterScroller::resetRotateSpeed)(
      "scrollerStyle", &CharacterScroller::scrollerStyle)(
      "usingDefaultPosition", &CharacterScroller::usingDefaultPosition)("characterScrollerRadius",
                                                                        &CharacterScroller::characterScrollerRadius)(
      "scrollSpeedFactor", &CharacterScroller::scrollSpeedFactor)("centerPoint", &CharacterScroller::centerPoint)(
      "originalScale", &CharacterScroller::originalScale)("originalRotation", &CharacterScroller::originalRotation)(
      "totalCoins", &CharacterScroller::totalCoins)("priceText", &CharacterScroller::priceText)(
      "priceImg", &CharacterScroller::priceImg)("selectButon", &CharacterScroller::selectButon)(
      "unlockButton", &CharacterScroller::unlockButton)("lockButton", &CharacterScroller::lockButton)(
      "lockColor", &CharacterScroller::lockColor)("tapToPlayText", &CharacterScroller::tapToPlayText)(
      "tapToUnlockText", &CharacterScroller::tapToUnlockText)("notEnoughCoins", &CharacterScroller::notEnoughCoins)(
      "lockCharacterImage", &CharacterScroller::lockCharacterImage)("price", &CharacterScroller::price);
}

void CharacterScroller::Methods(MethodList<CharacterScroller>& m) {
  m("StartGameOrUnlockCharacter", &CharacterScroller::StartGameOrUnlockCharacter)(
      "SelectCharacter", &CharacterScroller::SelectCharacter)("UnlockCharacter", &CharacterScroller::UnlockCharacter)(
      "ChangePlayBtnState", &CharacterScroller::ChangePlayBtnState)("StartRotateCurrentCharacter",
                                                                    &CharacterScroller::StartRotateCurrentCharacter)(
      "StopRotateCurrentCharacter", &CharacterScroller::StopRotateCurrentCharacter);
}

// ---- Lifecycle ----

void CharacterScroller::Awake() { lb::TakeNewestInstance(instance_, this); }

void CharacterScroller::OnDestroy() { lb::ReleaseInstance(instance_, this); }

void CharacterScroller::OnEnable() {
  // Deactivation ended the spin routine; a carousel shown again spins its character again.
  if (currentCharacter) StartRotateCurrentCharacter();
}

void CharacterScroller::Start() { BuildCarousel(); }

void CharacterScroller::BuildCarousel() {
  lockColor.a = 0.0f;
  CharacterManager* roster = CharacterManager::Instance();
  const int n = roster ? int(roster->characters.size()) : 0;
  if (n == 0) {
    Log::Warning("character carousel: no characters to show (", roster ? "empty roster" : "no character manager", ")");
    return;
  }
  const int idx = OwnedStart(*roster, std::clamp(roster->CurrentCharacterIndex(), 0, n - 1));
  centerPoint = transform()->TransformPoint(centerPoint);
  if (Camera* cam = characterScrollerCamera ? characterScrollerCamera->GetComponent<Camera>() : nullptr)
    cam->orthographic = scrollerStyle == ScrollerStyle::Line;
  characterAngleSpace = kTwoPi / float(n);
  currentAngle = characterAngleSpace * float(idx);
  const int layer = world().LayerByName("CharacterSelectionUI");
  if (layer < 0) Log::Warning("character carousel: the project has no layer \"CharacterSelectionUI\"");
  for (int i = 0; i < n; ++i) listCharacter.emplace_back(SpawnCopy(i, idx, layer));
  currentCharacter = listCharacter[std::size_t(idx)];
  if (GameObject* current = currentCharacter.Get()) {
    Transform* tf = current->transform();
    tf->SetLocalScale(originalScale * maxScale);
    if (scrollerStyle == ScrollerStyle::Line)
      tf->SetLocalPosition(tf->localPosition() + glm::vec3(0, 0, moveForwardAmount));
  }
  lastCurrentCharacter = nullptr;
  StartRotateCurrentCharacter();
  ChangePlayBtnState();
}

int CharacterScroller::OwnedStart(const CharacterManager& roster, int idx) {
  // A stored character the player does not own (an edited store, a clamped index) would leave
  // the play area buying instead of playing, and a player without the coins with no run at all.
  auto owned = [&](int i) {
    const GameObject* tpl = roster.characters[std::size_t(i)].Get();
    const Character* info = tpl ? tpl->GetComponentInChildren<Character>(true) : nullptr;
    return info && info->IsUnlocked();
  };
  if (owned(idx)) return idx;
  for (int i = 0; i < int(roster.characters.size()); ++i) {
    if (!owned(i)) continue;
    Log::Warning("character carousel: the stored character ", idx, " is not owned; starting on character ", i);
    return i;
  }
  return idx;
}

GameObject* CharacterScroller::SpawnCopy(int i, int idx, int layer) {
  GameObject* tpl = CharacterManager::Instance()->characters[std::size_t(i)].Get();
  if (!tpl) {
    Log::Warning("character carousel: roster entry ", i, " is empty; its place stays empty");
    return nullptr;
  }
  // After the loop the centre is therefore the last template's position.
  if (usingDefaultPosition) centerPoint = tpl->transform()->position();
  GameObject* copy = Instantiate(tpl, centerPoint, EulerToQuat(originalRotation));
  DisablePhysics(copy);
  Character* info = CharacterOf(copy);
  if (info) info->characterSequenceNumber = i;
  else Log::Warning("character carousel: template '", tpl->name(), "' has no Character component");
  Transform* tf = copy->transform();
  tf->SetLocalScale(originalScale);
  Tint(copy, info && !info->IsUnlocked() ? lockColor : kWhite);
  tf->SetParent(transform(), true);
  if (scrollerStyle == ScrollerStyle::Circle) {
    const float theta = characterAngleSpace * float(i) - currentAngle;
    tf->SetLocalPosition(LocalCenter() + glm::vec3(std::sin(theta), 0.0f, -std::cos(theta)) * characterScrollerRadius);
  } else {
    tf->SetLocalPosition(tf->localPosition() + glm::vec3(characterSpace * float(i - idx), 0.0f, 0.0f));
  }
  // The whole model goes on the carousel's layer: only its camera draws it.
  if (layer >= 0) SetLayerRecursively(copy, layer);
  return copy;
}

void CharacterScroller::SetLayerRecursively(GameObject* object, int layer) {
  object->SetLayer(layer);
  for (Transform* child : object->transform()->children()) SetLayerRecursively(child->gameObject(), layer);
}

void CharacterScroller::DisablePhysics(GameObject* character) {
  if (!character) return;
  // The engine has no spring joints; bodies go first so no collider is left attached to one.
  std::vector<Rigidbody*> bodies;
  character->GetComponentsInChildren(bodies);
  for (Rigidbody* b : bodies) DestroyImmediate(b);
  std::vector<SphereCollider*> spheres;
  character->GetComponentsInChildren(spheres);
  for (SphereCollider* s : spheres) DestroyImmediate(s);
  // Careful: a copy's own run driver would otherwise run along with the real player during a
  // run, carry the model off the carousel and reach for the body destroyed above.
  std::vector<RigidPlayerController*> drivers;
  character->GetComponentsInChildren(drivers);
  for (RigidPlayerController* d : drivers) d->SetEnabled(false);
  // On the course the models bend with the horizon as the ground does; the carousel has its own
  // camera far from the course, where that bend would only push them out of its view.
  std::vector<MeshRenderer*> renderers;
  character->GetComponentsInChildren(renderers);
  for (MeshRenderer* r : renderers)
    if (r->material == "course") r->material = "lit";
}

// ---- Drag and release ----

void CharacterScroller::Update() {
  if (!listCharacter.empty()) Drag();
  UpdateLabels();
}

bool CharacterScroller::PressIsTap() const {
  const InputState& in = Input();
  if (in.pointerDown) return true;  // pressed and released in this one frame
  const glm::vec2 screen(world().ScreenSize());
  const float slop = kTapSlopPixels * std::min(screen.x / 540.0f, screen.y / 960.0f);
  const float travel = std::max(pressTravel_, glm::length(in.pointerPosition - pressStart_));
  return travel < slop && Time().unscaledTime - pressStartReal_ < double(kTapSeconds);
}

void CharacterScroller::Drag() {
  const InputState& in = Input();
  if (in.pointerDown) {
    pressStart_ = in.pointerPosition;
    pressStartReal_ = Time().unscaledTime;
    pressTravel_ = 0.0f;
  } else if (in.pointerHeld) {
    pressTravel_ = std::max(pressTravel_, glm::length(in.pointerPosition - pressStart_));
  }
  if (in.pointerDown) {
    startPos = in.pointerPosition;
    startTime = float(Time().time);
    hasMoved = false;
    // A press on a panel, a popup or a button stays there: only the open play area (or no
    // element at all) drags the carousel behind them.
    const GameObject* pressed = world().interface().PressedElement();
    dragging_ = !pressed || pressed->GetComponent<PlayArea>();
  } else if (!dragging_) {
    return;
  } else if (in.pointerHeld) {
    endPos = in.pointerPosition;
    endTime = float(Time().time);
    const float dx = std::abs(startPos.x - endPos.x);
    // Below the threshold the start point stays, so the travel keeps adding up.
    if (dx >= swipeThresholdX) {
      hasMoved = true;
      if (isCurrentCharacterRotating) StopRotateCurrentCharacter(true);
      const float direction = (startPos.x - endPos.x >= 0.0f ? -1.0f : 1.0f) * ScreenSign();
      const float pixelsPerSecond = dx / (endTime - startTime);
      const glm::vec3 v(direction * (pixelsPerSecond / 10.0f) * scrollSpeedFactor * Time().deltaTime, 0.0f, 0.0f);
      currentAngle += characterAngleSpace * v.x / -5.0f;
      WrapAngle();
      LayoutAll(v);
      startPos = endPos;
      startTime = endTime;
    }
  }
  if (in.pointerUp && hasMoved) Release();
  if (in.pointerUp) dragging_ = false;
}

float CharacterScroller::ScreenSign() const {
  // The carousel's camera may look at it from behind (turned 180 degrees): the copies' +x then
  // shows on the screen's left, and a finger moving right must move them along -x.
  if (!characterScrollerCamera) return 1.0f;
  return glm::dot(characterScrollerCamera->transform()->right(), transform()->right()) < 0.0f ? -1.0f : 1.0f;
}

void CharacterScroller::Release() {
  lastCurrentCharacter = currentCharacter;
  if (scrollerStyle == ScrollerStyle::Circle) {
    currentCharacter = FindCharacterNearestToCenterCircleVer();
    StartRoutine(SnapAndRotateCircleVer());
  } else {
    currentCharacter = FindCharacterNearestToCenter();
    const float x = currentCharacter ? currentCharacter->transform()->localPosition().x : LocalCenter().x;
    StartRoutine(SnapAndRotate(LocalCenter().x - x));
  }
  ChangePlayBtnState();
  if (currentCharacter != lastCurrentCharacter)
    if (Character* info = CurrentCharacterInfo())
      EmitEvent("character", {{"index", info->characterSequenceNumber}, {"unlocked", info->IsUnlocked()}});
}

void CharacterScroller::WrapAngle() {
  if (currentAngle > kTwoPi) currentAngle -= kTwoPi;
  else if (currentAngle < 0.0f) currentAngle += kTwoPi;
}

// ---- Layouts ----

glm::vec3 CharacterScroller::LocalCenter() const { return transform()->InverseTransformPoint(centerPoint); }

void CharacterScroller::LayoutAll(const glm::vec3& moveVector) {
  for (std::size_t i = 0; i < listCharacter.size(); ++i) {
    GameObject* copy = listCharacter[i].Get();
    if (!copy) continue;
    if (scrollerStyle == ScrollerStyle::Circle) MoveAndScaleCircleVer(copy->transform(), int(i));
    else MoveAndScale(copy->transform(), moveVector);
  }
}

void CharacterScroller::MoveAndScale(Transform* tf, const glm::vec3& moveVector) {
  glm::vec3 p = tf->localPosition() + moveVector;
  const glm::vec3 c = LocalCenter();
  const float d = std::abs(p.x - c.x);
  const float half = characterSpace * 0.5f;
  if (d >= half) {
    tf->SetLocalScale(originalScale * minScale);
    p.z = c.z;
  } else {
    const float t = 1.0f - d / half;
    tf->SetLocalScale(originalScale * Lerp(minScale, maxScale, t));
    p.z = c.z + Lerp(0.0f, moveForwardAmount, t);
  }
  tf->SetLocalPosition(p);
}

void CharacterScroller::MoveAndScaleCircleVer(Transform* tf, int index) {
  const glm::vec3 c = LocalCenter();
  const float theta = characterAngleSpace * float(index) - currentAngle;
  // The front of the ring (theta 0) is the point one radius from the centre towards the viewer.
  const glm::vec3 offset = glm::vec3(std::sin(theta), 0.0f, -std::cos(theta)) * characterScrollerRadius;
  tf->SetLocalPosition(c + offset);
  const float a = AngleBetween(glm::vec3(0.0f, 0.0f, -1.0f), offset);
  const float half = characterAngleSpace * 0.5f;
  tf->SetLocalScale(originalScale * (a >= half ? minScale : Lerp(minScale, maxScale, 1.0f - a / half)));
}

GameObject* CharacterScroller::FindCharacterNearestToCenter() const {
  GameObject* best = nullptr;
  float bestDistance = 0.0f;
  // Strictly nearer only: on equal distances the earlier copy in roster order wins.
  for (const Ref<GameObject>& copy : listCharacter) {
    if (!copy) continue;
    const float d = glm::distance(copy->transform()->position(), centerPoint);
    if (!best || d < bestDistance) {
      best = copy.Get();
      bestDistance = d;
    }
  }
  return best;
}

GameObject* CharacterScroller::FindCharacterNearestToCenterCircleVer() const {
  const int n = int(listCharacter.size());
  if (n == 0) return nullptr;
  // nearbyint rounds halves to even in the default rounding mode.
  int k = int(std::nearbyint(currentAngle / characterAngleSpace));
  if (k > n - 1) k = 0;
  if (k < 0) k = n - 1;
  return listCharacter[std::size_t(k)].Get();
}

// ---- Snaps and spin ----

Routine CharacterScroller::SnapAndRotate(float snapDistance) {
  const float total = std::abs(snapDistance);
  const float speed = total / snapTime;
  const float sign = total > 0.0f ? snapDistance / total : 0.0f;
  float moved = 0.0f;
  PlayEffect(false);
  while (std::abs(moved) < total) {
    const float left = total - std::abs(moved);
    const float step = std::clamp(sign * speed * Time().deltaTime, -left, left);
    for (const Ref<GameObject>& copy : listCharacter)
      if (copy) MoveAndScale(copy->transform(), glm::vec3(step, 0.0f, 0.0f));
    moved += step;
    co_await NextFrame{};
  }
  FinishSnap();
}

Routine CharacterScroller::SnapAndRotateCircleVer() {
  // Not wrapped: the target may be 2 pi, which the angle approaches from below.
  const float target = characterAngleSpace * std::nearbyint(currentAngle / characterAngleSpace);
  PlayEffect(false);
  while (std::abs(currentAngle - target) > kSnapDoneAngle) {
    // Each frame closes a fraction of the remaining angle. Capped at all of it: a larger
    // fraction (few characters, a slow frame) overshoots, and past 2 pi the wrap would send
    // the ring once round and never let it settle.
    const float fraction = std::min(1.0f, Time().deltaTime * 10.0f * characterAngleSpace / snapTime);
    currentAngle += (target - currentAngle) * fraction;
    WrapAngle();
    LayoutAll(glm::vec3(0.0f));
    co_await NextFrame{};
  }
  FinishSnap();
}

void CharacterScroller::FinishSnap() {
  if (currentCharacter != lastCurrentCharacter || !isCurrentCharacterRotating) StartRotateCurrentCharacter();
}

void CharacterScroller::StartRotateCurrentCharacter() {
  if (rotateRoutine) StopRoutine(rotateRoutine);
  rotateRoutine = {};
  isCurrentCharacterRotating = false;
  if (!currentCharacter) return;
  rotateRoutine = StartRoutine(CRRotateCharacter(currentCharacter->transform()));
  isCurrentCharacterRotating = true;
}

void CharacterScroller::StopRotateCurrentCharacter(bool resetRotation) {
  if (rotateRoutine) StopRoutine(rotateRoutine);
  rotateRoutine = {};
  isCurrentCharacterRotating = false;
  if (resetRotation && currentCharacter) StartRoutine(CRResetCharacterRotation(currentCharacter->transform()));
}

Routine CharacterScroller::CRRotateCharacter(Ref<Transform> charTf) {
  while (charTf) {
    const glm::quat step = glm::angleAxis(glm::radians(rotateSpeed * Time().deltaTime), glm::vec3(0.0f, 1.0f, 0.0f));
    charTf->SetLocalRotation(charTf->localRotation() * step);
    co_await NextFrame{};
  }
}

Routine CharacterScroller::CRResetCharacterRotation(Ref<Transform> charTf) {
  if (!charTf) co_return;
  // Euler angles lie in [0, 360): a character at 350 degrees turns back the long way, to 0.
  const glm::vec3 s = charTf->eulerAngles();
  const glm::vec3 e = originalRotation;
  const float duration = std::abs(e.y - s.y) / resetRotateSpeed;
  for (float elapsed = 0.0f; elapsed < duration && charTf;) {
    elapsed += Time().deltaTime;
    const float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
    charTf->SetEulerAngles(s + (e - s) * t);
    co_await NextFrame{};
  }
}

// ---- Labels, hints, play and buy ----

Character* CharacterScroller::CharacterOf(GameObject* copy) const {
  return copy ? copy->GetComponentInChildren<Character>(true) : nullptr;
}

int CharacterScroller::Balance() const { return CoinManager::Instance() ? CoinManager::Instance()->Coins() : 0; }

void CharacterScroller::PlayEffect(bool unlockSound) {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(unlockSound ? sound->unlock : sound->tick);
}

void CharacterScroller::Tint(GameObject* copy, const glm::vec4& color) {
  std::vector<MeshRenderer*> renderers;
  copy->GetComponentsInChildren(renderers);
  for (MeshRenderer* r : renderers) r->SetTint(color);
}

void CharacterScroller::UpdateLabels() {
  if (totalCoins) totalCoins->text = std::to_string(Balance());
  Character* info = CurrentCharacterInfo();
  if (!info) return;
  // The price goes once the character is the player's: under SELECTED it would read as a cost.
  const bool showPrice = !info->IsUnlocked();
  if (priceText) {
    priceText->gameObject()->SetActive(showPrice);
    if (showPrice) priceText->text = std::to_string(info->price);
  }
  if (priceImg) priceImg->gameObject()->SetActive(showPrice);
  if (currentCharacter == lastCurrentCharacter) return;
  const bool unlocked = info->IsUnlocked();
  const bool affordable = Balance() >= info->price;
  ShowPart(selectButon, unlocked);
  ShowPart(unlockButton, !unlocked && affordable);
  ShowPart(lockButton, !unlocked && !affordable);
}

void CharacterScroller::ChangePlayBtnState() {
  Character* info = CurrentCharacterInfo();
  if (!info) return;
  const bool unlocked = info->IsUnlocked();
  const bool affordable = Balance() >= info->price;
  ShowPart(tapToPlayText, unlocked);
  ShowPart(tapToUnlockText, !unlocked && affordable);
  ShowPart(notEnoughCoins, !unlocked && !affordable);
  ShowPart(price, !unlocked);
  ShowPart(lockCharacterImage, !unlocked);
}

void CharacterScroller::StartGameOrUnlockCharacter() {
  // The hint doubles as the switch: it shows while the current character is unlocked.
  if (tapToPlayText && tapToPlayText->activeInHierarchy()) {
    SelectCharacter();
    if (GameManager* gm = GameManager::Instance()) gm->SetGameState(GameState::Playing);
  } else {
    UnlockCharacter();
    ChangePlayBtnState();
  }
}

void CharacterScroller::SelectCharacter() {
  Character* info = CurrentCharacterInfo();
  CharacterManager* roster = CharacterManager::Instance();
  if (!info || !roster) {
    Log::Warning("character carousel: nothing to select (no current character or no roster)");
    return;
  }
  roster->SetCurrentCharacterIndex(info->characterSequenceNumber);
  const int index = roster->CurrentCharacterIndex();
  if (index >= 0 && std::size_t(index) < roster->characters.size())
    if (GameObject* tpl = roster->characters[std::size_t(index)].Get()) playerTemp = world().Instantiate(tpl);
}

void CharacterScroller::UnlockCharacter() {
  Character* info = CurrentCharacterInfo();
  if (!info || !info->Unlock()) return;
  Tint(currentCharacter.Get(), kWhite);
  ShowPart(unlockButton, false);
  ShowPart(selectButon, true);
  PlayEffect(true);
}

}  // namespace Marvolt
