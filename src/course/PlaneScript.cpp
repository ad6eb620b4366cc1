// Segments, falling platforms and the wall clean-up trigger.
#include "course/PlaneScript.h"

#include "audio/WallManager.h"
#include "course/BeatCourse.h"
#include "course/DifficultyCurve.h"
#include "course/PlaneManager.h"
#include "course/SafeGround.h"
#include "course/SegmentRandom.h"
#include "game/DailyCourse.h"
#include "game/GameManager.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>

namespace Marvolt {

using namespace lb;

// The scene's original segment gets no coins. It lays its successor here, while a spawned copy
// waits for the player to enter it.
void PlaneScript::Start() {
  if (!originalPlane) SpawnCoin();
  GameManager::GameStateChanged.Subscribe(this, &PlaneScript::OnGameStateChanged);
  subscribed_ = true;
  if (originalPlane) SpawnNextPlane();
}

// Start may never have run, so only a subscription that was really made is withdrawn.
void PlaneScript::OnDestroy() {
  if (subscribed_) GameManager::GameStateChanged.Unsubscribe(this, &PlaneScript::OnGameStateChanged);
}

// Gives the original segment another try if its spawn in Start failed; otherwise `spawned` makes
// this a no-op.
void PlaneScript::OnGameStateChanged(GameState gameState, GameState) {
  if (gameState == GameState::Prepare && originalPlane) SpawnNextPlane();
}

void PlaneScript::OnTriggerEnter(Collider& other) {
  if (!originalPlane && other.CompareTag("Player")) SpawnNextPlane();
  if (other.CompareTag("CleanUp") && !originalPlane) Destroy(gameObject());
}

void PlaneScript::SpawnNextPlane() {
  if (spawned) return;
  PlaneManager* manager = PlaneManager::Instance();
  if (!manager) return;
  // The design-time segment starts a new course; every other one lays the next of its own. A
  // daily course is the day's whatever ran before it: course 0 of the day's seed.
  const DailyCourse* daily = originalPlane ? DailyRun::Active() : nullptr;
  const int course = originalPlane ? (daily ? 0 : PlaneManager::NextCourse()) : course_;
  const uint64_t seed = originalPlane ? (daily ? daily->seed : world().config().seed) : seed_;
  const int index = originalPlane ? 0 : index_ + 1;
  BeatCourse* beat = BeatCourse::Instance();
  // The tier goes by when the player reaches this segment, worked out from the course, not
  // by the frame in which the entry is seen.
  if (auto* curve = manager->GetComponent<DifficultyCurve>(); curve && beat && !originalPlane)
    curve->ApplyFor(float(beat->RunTimeAt(transform()->position().z)));
  lb::Random draw = SegmentRandom(seed, course, index, SegmentDraw::Template);
  GameObject* tpl = NextTemplate(manager->planeHolderTemplateList, draw);
  if (!tpl) {
    Log::Error("the segment manager has no segment templates; the course ends here");
    return;
  }
  const glm::vec3 at = transform()->position() + planeHolderSize;
  GameObject* copy = Instantiate(tpl, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!copy) return;
  if (PlaneScript* next = copy->GetComponent<PlaneScript>()) {
    next->course_ = course;
    next->seed_ = seed;
    next->index_ = index;
    next->template_ = tpl->name();
  }
  copy->transform()->SetParent(manager->transform(), true);
  if (beat) beat->Lay(*copy);
  spawned = true;
  EmitEvent("segment", {{"template", tpl->name()}, {"z", copy->transform()->position().z}});
}

GameObject* PlaneScript::NextTemplate(const std::vector<Ref<GameObject>>& list, lb::Random& draw) {
  const std::string previous = originalPlane ? std::string() : template_;
  PlaneManager* manager = PlaneManager::Instance();
  const DifficultyCurve* curve = manager ? manager->GetComponent<DifficultyCurve>() : nullptr;
  if (curve && !curve->mix.empty()) {
    DifficultyCurve::Join join;
    join.previous = previous;
    join.allowed = &list;
    if (const BeatCourse* beat = BeatCourse::Instance()) {
      // When the player reaches this segment, and how loud the song is where the next joins,
      // both from the course's clock, never from the frame that saw the entry.
      const float end = transform()->position().z + planeHolderSize.z;
      join.runTime = originalPlane ? 0.0f : float(beat->RunTimeAt(transform()->position().z));
      if (const SongGrid* song = beat->PlayingSong()) join.song = song->name;
      if (beat->ArrivalTime(end) >= 0.0) {
        join.intensity = beat->IntensityAt(end);
        join.stretch = beat->StretchAt(end);
      }
    }
    if (GameObject* tpl = curve->Choose(join, draw)) return tpl;
  }
  // Our own rule, not the design's memoryless choice: no template twice in a row while the
  // list holds another.
  std::vector<GameObject*> choices;
  for (const Ref<GameObject>& t : list)
    if (t && t->name() != previous) choices.push_back(t.Get());
  if (choices.empty())
    for (const Ref<GameObject>& t : list)
      if (t) choices.push_back(t.Get());
  if (choices.empty()) return nullptr;
  return choices[std::size_t(draw.Range(0, int(choices.size())))];
}

// Our own rule, not the design's: a slot per coinSlotLength along the whole segment, each
// coin inside its own slot. Drawn anywhere in the segment's first length - 100 units, the
// coins bunched at the start of long segments; and a coin is laid only over ground a runner
// can stand on, so none floats over spikes or sits in a block.
void PlaneScript::SpawnCoin() {
  GameManager* manager = GameManager::Instance();
  if (!manager || !manager->lCenter || !manager->rCenter) return;
  GameManager& gm = *manager;
  const float slotLength = std::max(gm.coinSlotLength, 1.0f);
  const float s = planeHolderSize.z / slotLength;
  if (!(s > 0.0f)) return;
  // Collected and passed coins are gone; their empty entries would pile up over a long run.
  std::erase_if(gm.coinList, [](const Ref<GameObject>& coin) { return !coin; });
  // A segment no course laid (one placed in the scene) draws from the game's seed.
  lb::Random draw = SegmentRandom(seed_ ? seed_ : world().config().seed, course_, index_, SegmentDraw::Coins);
  const int slots = int(std::ceil(s));
  for (int i = 0; i < slots; ++i) {
    if (!(draw.Value() < gm.coinFrequency)) continue;
    glm::vec3 p(gm.lCenter->position().x, 10.0f, CoinZ(i, slotLength, draw));
    const bool right = draw.Value() > 0.5f;
    if (right) p.x = gm.rCenter->position().x;
    bool placed = CoinOverSafeGround(p);
    if (!placed && gm.coinTakesOtherLane) {
      p.x = (right ? gm.lCenter : gm.rCenter)->position().x;
      placed = CoinOverSafeGround(p);
    }
    if (!placed || !gm.coinTemplate) continue;
    GameObject* coin = Instantiate(gm.coinTemplate.Get(), p, gm.coinTemplate->transform()->rotation());
    gm.coinList.push_back(coin);
  }
}

float PlaneScript::CoinZ(int slot, float slotLength, lb::Random& random) const {
  const float from = float(slot) * slotLength;
  // Half a unit short of the end: a coin on the very end would count as the next segment's
  // when a segment is moved onto the beat with the coins over it.
  const float to = std::min(from + slotLength, planeHolderSize.z - 0.5f);
  return transform()->position().z + random.Range(from, std::max(from, to));
}

bool PlaneScript::CoinOverSafeGround(const glm::vec3& p) const {
  const GameManager& gm = *GameManager::Instance();
  LayerMask look = gm.groundLayerMask;
  for (const char* name : {"Hazard", "Default"})
    if (const int l = world().LayerByName(name); l >= 0) look.value |= 1u << l;
  const float groundY = gm.lCenter->position().y;
  // From above the coin, so a block it would sit in is met first; spikes are triggers.
  const auto hit = world().physics().Raycast({p.x, groundY + 40.0f, p.z}, {0.0f, -1.0f, 0.0f}, 200.0f, look,
                                             QueryTriggers::Collide);
  return hit && IsSafeGround(*hit, world().LayerByName("Ground"), groundY);
}

// A kinematic body ignores gravity, so both settings must change before the platform falls.
// Entering again changes nothing.
void BrokenPlane::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("Player") || !brokenPlaneRigidbody) return;
  brokenPlaneRigidbody->SetUseGravity(true);
  brokenPlaneRigidbody->SetKinematic(false);
}

void HideObject::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("CleanUp")) return;
  Transform* parent = transform()->parent();
  // The pool leaves the scene's own segment and one already pooled alone.
  if (parent && WallManager::Instance()) WallManager::Instance()->HideObject(parent->gameObject());
}

}  // namespace Marvolt
