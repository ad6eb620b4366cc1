// A spectrum-wall segment: successor spawning (pool first), the random layout of its moving
// walls, and the routine that turns each sampling pass into targets for them.
#include "audio/Wall.h"

#include "audio/CameraPosition.h"
#include "audio/MovingWall.h"
#include "audio/SoundManager.h"
#include "audio/SpectrumPeak.h"
#include "audio/WallManager.h"
#include "course/CameraController.h"
#include "game/GameManager.h"
#include "platform/Log.h"
#include "platform/PhysicsComponents.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Marvolt {

using namespace lb;

void Wall::Start() {
  if (spawned) SpawnNewWall();
  GenerateMovingWall();
}

void Wall::OnTriggerEnter(Collider& other) {
  if (!other.CompareTag("Player") || spawned) return;
  spawned = true;
  SpawnNewWall();
}

GameObject* Wall::SpawnNewWall() {
  const glm::vec3 at = transform()->position() + glm::vec3(0.0f, 0.0f, kLength);
  WallManager* pool = WallManager::Instance();
  GameObject* next = pool ? pool->TakeWall() : nullptr;
  if (next) {
    next->SetActive(true);
    next->transform()->SetPosition(at);
  } else if (wallTemplate) {
    next = Instantiate(wallTemplate.Get(), at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  } else {
    Log::Warning("wall segment ", gameObject()->name(), " has no wallTemplate; no successor");
    return nullptr;
  }
  if (GameManager* gm = GameManager::Instance()) gm->InstantiatedWall.emplace_back(next);
  if (Wall* wall = next->GetComponent<Wall>()) {
    wall->spawned = false;
    wall->Reused();
  }
  return next;
}

void Wall::Reused() {
  // A segment that never had its first frame generates and starts on it instead.
  if (!generated_) return;
  for (const Ref<MovingWall>& m : movingWallList)
    if (m) m->TakePosition();
  StartRoutine(UpdateFFTTarget());
}

namespace {
/// Takes a slot from `slots`: any but the last, which goes only when it is the only one left.
int DrawSlot(std::vector<int>& slots, Random& random) {
  const int k = random.Range(0, int(slots.size()) - 1);
  const int slot = slots[std::size_t(k)];
  slots.erase(slots.begin() + k);
  return slot;
}
std::vector<int> Slots(int count) {
  std::vector<int> v(std::size_t(std::max(count, 0)));
  std::iota(v.begin(), v.end(), 0);
  return v;
}
}  // namespace

glm::quat Wall::Upright() const {
  // A quarter turn about z takes the wall's x (the axis the spectrum scales) to world up.
  return standing ? glm::angleAxis(glm::half_pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f))
                  : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

void Wall::GenerateMovingWall() {
  generated_ = true;
  const GameManager* gm = GameManager::Instance();
  const int n = gm ? gm->numberOfMovingWall : 50;
  if (!wallChildTemplate) {
    Log::Warning("wall segment ", gameObject()->name(), " has no wallChildTemplate; no moving walls");
  } else {
    std::vector<int> depth = Slots(n), negative = Slots(n / 2), positive = Slots(n / 2);
    Transform* self = transform();
    const float side = self->childCount() > 0 ? std::abs(self->GetChild(0)->position().x) : 0.0f;
    const glm::vec3 origin = self->position();
    for (int i = 0; i < n; ++i) {
      const int d = DrawSlot(depth, Rand());
      int h = 0;
      float offset = side;
      if (!negative.empty()) {
        const bool takeNegative = positive.empty() || Rand().Value() > 0.5f;
        h = DrawSlot(takeNegative ? negative : positive, Rand());
        offset = takeNegative ? -side : side;
      }
      const glm::vec3 place = origin + glm::vec3(offset, lift + rise * (2.0f * float(h) / float(n)),
                                                 kLength * float(d) / float(n));
      GameObject* child = Instantiate(wallChildTemplate.Get(), place, Upright());
      MovingWall* m = child->GetComponent<MovingWall>();
      if (m) {
        m->indexY = float(2 * h);
        m->windowNear = windowNear;
        m->windowFar = windowFar;
      }
      child->transform()->SetParent(self, true);
      // A wall template without MovingWall cannot follow the spectrum; it stays as placed.
      if (m) movingWallList.emplace_back(m);
    }
  }
  StartRoutine(UpdateFFTTarget());
}

Routine Wall::UpdateFFTTarget() {
  co_await EndOfFrame{};
  while (gameObject()->activeInHierarchy()) {
    const SoundManager* sound = SoundManager::Instance();
    const int rate = sound && sound->FFTsamplePerSecond > 0 ? sound->FFTsamplePerSecond : 30;
    co_await WaitSeconds{1.0f / float(rate)};
    UpdateTargetScale();
  }
}

bool Wall::SpanMeetsWindow(float cameraZ) {
  if (spanTakenAt_ != MovingWall::PositionsTaken()) {
    spanTakenAt_ = MovingWall::PositionsTaken();
    nearestZ_ = INFINITY;
    farthestZ_ = -INFINITY;
    for (const Ref<MovingWall>& ref : movingWallList) {
      if (const MovingWall* m = ref.Get()) {
        nearestZ_ = std::min(nearestZ_, m->pos.z);
        farthestZ_ = std::max(farthestZ_, m->pos.z);
      }
    }
  }
  // The distance a wall's test takes grows with its depth, so a window that misses both ends
  // of the span misses every wall between them.
  return farthestZ_ - cameraZ > windowNear && nearestZ_ - cameraZ < windowFar;
}

void Wall::UpdateTargetScale() {
  const GameManager* gm = GameManager::Instance();
  const SoundManager* sound = SoundManager::Instance();
  if (!gm || !sound || !gm->enableMovingWall || !gm->cameraController) return;
  const float cameraZ = CameraPosition(*gm->cameraController).z;
  if (!SpanMeetsWindow(cameraZ)) return;
  const std::vector<float>& bands = sound->sampleDownData;
  // With a running peak in the scene, bands are measured against the song's recent loudest
  // band, so a kick stands out from the bars around it.
  SpectrumPeak* peak = SpectrumPeak::Instance();
  const float magnitude = gm->fftVisualizationMagnitute, maxVol = peak ? peak->Reference() : sound->maxVol;
  for (const Ref<MovingWall>& ref : movingWallList) {
    MovingWall* m = ref.Get();
    if (!m || !MovingWall::InWindow(m->pos.z, cameraZ, windowNear, windowFar)) continue;
    if (peak && m->sampleIndex == 0) peak->NoteBassWall(m->localScale.x);
    if (maxVol <= 0.0f || std::size_t(m->sampleIndex + 1) >= bands.size()) {
      // Silence gives no scale to measure bands against: the wall keeps the scale it has.
      m->targetScale = glm::vec3(m->localScale.x, m->startScale.y, m->startScale.z);
      continue;
    }
    // Each band is measured against the loudest band of the same pass.
    const float lo = bands[std::size_t(m->sampleIndex)] * magnitude / maxVol * 40.0f + gm->fftOffsetFactor;
    const float hi = bands[std::size_t(m->sampleIndex) + 1] * magnitude / maxVol * 40.0f + gm->fftOffsetFactor;
    const float t = std::clamp(m->x, 0.0f, 1.0f);
    m->targetScale = glm::vec3(lo + (hi - lo) * t, m->startScale.y, m->startScale.z);
  }
}

}  // namespace Marvolt
