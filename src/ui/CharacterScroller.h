// The character carousel: a copy of every character in a row (line style) or a ring (circle
// style) seen through a camera of its own. A horizontal drag scrolls it, the release snaps the
// nearest character to the centre, where it is largest and spins; a tap plays the current
// character when it is unlocked or buys it when the balance covers the price.
#pragma once

#include "platform/Presentation.h"
#include "platform/World.h"

#include <array>
#include <vector>

namespace Marvolt {

class Character;
class CharacterManager;

class CharacterScroller : public lb::Component {
  LB_COMPONENT(CharacterScroller)
public:
  enum class ScrollerStyle : int32_t { Line = 0, Circle = 1 };

  /// The newest carousel, or nullptr.
  static CharacterScroller* Instance() { return instance_.Get(); }

  // ---- Settings ----
  lb::Ref<lb::GameObject> characterScrollerCamera;
  float minScale = 1.0f;
  float maxScale = 1.5f;
  float characterSpace = 3.0f;
  float moveForwardAmount = 2.0f;
  float swipeThresholdX = 5.0f;
  float rotateSpeed = 30.0f;
  float snapTime = 0.3f;
  float resetRotateSpeed = 180.0f;
  ScrollerStyle scrollerStyle = ScrollerStyle::Line;
  bool usingDefaultPosition = true;
  float characterScrollerRadius = 100.0f;
  float scrollSpeedFactor = 0.25f;
  /// Given in the scroller's local space; a world position from the first frame on.
  glm::vec3 centerPoint{0.0f};
  glm::vec3 originalScale{1.0f};
  glm::vec3 originalRotation{0.0f};
  lb::Ref<lb::Text> totalCoins;
  lb::Ref<lb::Text> priceText;
  lb::Ref<lb::Image> priceImg;
  lb::Ref<lb::GameObject> selectButon;
  lb::Ref<lb::GameObject> unlockButton;
  lb::Ref<lb::GameObject> lockButton;
  /// Multiplies a locked copy's own colours (the scene darkens them; black makes a silhouette).
  glm::vec4 lockColor{0.0f, 0.0f, 0.0f, 1.0f};
  lb::Ref<lb::GameObject> tapToPlayText;
  lb::Ref<lb::GameObject> tapToUnlockText;
  lb::Ref<lb::GameObject> notEnoughCoins;
  lb::Ref<lb::GameObject> lockCharacterImage;
  lb::Ref<lb::GameObject> price;

  // ---- Public state ----
  /// The current press has dragged the carousel (the interface then ignores its release).
  bool hasMoved = false;
  /// A tap is a press that travels less than this far (pixels at 540x960, scaled with the
  /// screen) and lasts less than `tapSeconds` (real time).
  static constexpr float kTapSlopPixels = 12.0f;
  static constexpr float kTapSeconds = 0.3f;
  /// A copy of the chosen character made when a run starts; the game manager destroys it.
  lb::Ref<lb::GameObject> playerTemp;

  static void Fields(lb::FieldList<CharacterScroller>& f);
  static void Methods(lb::MethodList<CharacterScroller>& m);

  // ---- Operations ----
  /// Plays the current character when the hints say it is unlocked, else tries to buy it.
  void StartGameOrUnlockCharacter();
  /// The press released in this frame was a tap, whatever the carousel did before: `hasMoved`
  /// may still tell of the last swipe when a quick click's press and release come in one frame,
  /// before the carousel has seen the press.
  bool PressIsTap() const;
  /// Stores the current character as selected and makes `playerTemp`.
  void SelectCharacter();
  /// Buys the current character when the balance covers it.
  void UnlockCharacter();
  /// Sets the hints and the lock symbol for the current character.
  void ChangePlayBtnState();
  void StartRotateCurrentCharacter();
  void StopRotateCurrentCharacter(bool resetRotation);
  /// Strips a copy of its physics (and of the run's driver) so it only shows the character.
  void DisablePhysics(lb::GameObject* character);
  void MoveAndScale(lb::Transform* tf, const glm::vec3& moveVector);
  void MoveAndScaleCircleVer(lb::Transform* tf, int index);
  lb::GameObject* FindCharacterNearestToCenter() const;
  lb::GameObject* FindCharacterNearestToCenterCircleVer() const;

  // ---- Read by tests and the interface ----
  lb::GameObject* CurrentCharacter() const { return currentCharacter.Get(); }
  const std::vector<lb::Ref<lb::GameObject>>& Copies() const { return listCharacter; }
  float CurrentAngle() const { return currentAngle; }
  float CharacterAngleSpace() const { return characterAngleSpace; }
  bool IsCurrentCharacterRotating() const { return isCurrentCharacterRotating; }
  /// The centre in the scroller's local space.
  glm::vec3 LocalCenter() const;
  void SetCurrentAngle(float angle) { currentAngle = angle; }

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  lb::Routine SnapAndRotate(float snapDistance);
  lb::Routine SnapAndRotateCircleVer();
  static void SetLayerRecursively(lb::GameObject* object, int layer);
  lb::Routine CRRotateCharacter(lb::Ref<lb::Transform> charTf);
  lb::Routine CRResetCharacterRotation(lb::Ref<lb::Transform> charTf);

private:
  void BuildCarousel();
  lb::GameObject* SpawnCopy(int i, int idx, int layer);
  void Drag();
  /// +1 when the carousel's +x shows as the screen's right through its camera, else -1.
  float ScreenSign() const;
  bool dragging_ = false;  // the current press began where it may drag the carousel
  void Release();
  void UpdateLabels();
  void LayoutAll(const glm::vec3& moveVector);
  void WrapAngle();
  void FinishSnap();
  void Tint(lb::GameObject* copy, const glm::vec4& color);
  Character* CharacterOf(lb::GameObject* copy) const;
  /// `idx` when that character is owned, else the first owned one (with a log line); `idx` when none is.
  static int OwnedStart(const CharacterManager& roster, int idx);
  Character* CurrentCharacterInfo() const { return CharacterOf(currentCharacter.Get()); }
  int Balance() const;
  void PlayEffect(bool unlockSound);

  static inline lb::Ref<CharacterScroller> instance_;

  std::vector<lb::Ref<lb::GameObject>> listCharacter;
  lb::Ref<lb::GameObject> currentCharacter;
  lb::Ref<lb::GameObject> lastCurrentCharacter;
  lb::RoutineHandle rotateRoutine;
  glm::vec2 startPos{0.0f};
  glm::vec2 endPos{0.0f};
  float startTime = 0.0f;
  float endTime = 0.0f;
  // The current press as a tap is judged: where and when (real time) it began, how far it went.
  glm::vec2 pressStart_{0.0f};
  double pressStartReal_ = 0.0;
  float pressTravel_ = 0.0f;
  bool isCurrentCharacterRotating = false;
  float characterAngleSpace = 1.0f;
  float currentAngle = 0.0f;
};

inline std::array<std::pair<CharacterScroller::ScrollerStyle, const char*>, 2> EnumNames(
    CharacterScroller::ScrollerStyle) {
  return {{{CharacterScroller::ScrollerStyle::Line, "Line"}, {CharacterScroller::ScrollerStyle::Circle, "Circle"}}};
}

}  // namespace Marvolt
