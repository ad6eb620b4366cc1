// Band choice and band tint on the first frame, the per-frame approach to the target scale and
// the kick's flash and thickening; the work per frame is one window test and one scale update,
// so hundreds of walls stay cheap.
#include "audio/MovingWall.h"

#include "audio/CameraPosition.h"
#include "audio/SoundManager.h"
#include "audio/SpectrumPeak.h"
#include "course/CameraController.h"
#include "game/GameManager.h"
#include "platform/Presentation.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

namespace Marvolt {

using namespace lb;

MovingWall::BandPick MovingWall::PickBands(float indexY, int walls, int bands) {
  // One wall alone would divide by zero; it follows the lowest pair.
  const int span = std::max(walls - 1, 1);
  const float u = (float(walls) - indexY - 1.0f) * float(bands - 1) / float(span);
  BandPick pick;
  pick.x = std::sqrt(std::max(0.0f, std::fmod(u, 1.0f)));
  pick.sampleIndex = ((bands - 1) * int(float(walls) - indexY - 1.0f)) / span;
  pick.sampleIndex = std::clamp(pick.sampleIndex, 0, std::max(bands - 2, 0));
  return pick;
}

void MovingWall::Start() {
  const GameManager* gm = GameManager::Instance();
  const SoundManager* sound = SoundManager::Instance();
  const int walls = gm ? gm->numberOfMovingWall : 50;
  const int bands = sound ? std::max(sound->numberOfSample, 2) : 8;
  const BandPick pick = PickBands(indexY, walls, bands);
  x = pick.x;
  sampleIndex = pick.sampleIndex;
  startScale = localScale = transform()->localScale();
  TakePosition();
  const float share = float(sampleIndex) / float(std::max(bands - 2, 1));
  tint_ = glm::mix(lowBandColor, highBandColor, share) * glow;
  if (MeshRenderer* mesh = Mesh()) mesh->SetTint(tint_);
}

void MovingWall::Update() {
  const GameManager* gm = GameManager::Instance();
  if (!gm || !gm->enableMovingWall || !gm->cameraController) return;
  if (!InWindow(pos.z, CameraPosition(*gm->cameraController).z, windowNear, windowFar)) return;
  Transform* t = transform();
  if (targetScale.x - localScale.x > gm->fftThreshold) {
    // A rise is taken at once.
    localScale.x = targetScale.x;
  } else {
    // A fall (or a small rise) approaches the target with fftDropDownTime as time constant.
    localScale.x += (targetScale.x - t->localScale().x) * Time().deltaTime / gm->fftDropDownTime;
  }
  t->SetLocalScale(localScale);
  ShowKick();
}

void MovingWall::ShowKick() {
  const SpectrumPeak* peak = SpectrumPeak::Instance();
  if (!peak) return;
  // The kick flash brightens the walls in view; the tint goes back to the band's as it fades.
  if (peak->Flash() > 0.0f || flashed_) {
    if (MeshRenderer* mesh = Mesh()) mesh->SetTint(tint_ * (1.0f + peak->Flash()));
    flashed_ = peak->Flash() > 0.0f;
  }
  // The bar itself hits on the kick: it thickens, whatever the flashing switch says.
  if (kickGrow > 0.0f && (peak->KickPulse() > 0.0f || grown_) && transform()->childCount() > 0) {
    const float g = 1.0f + kickGrow * peak->KickPulse();
    transform()->GetChild(0)->SetLocalScale(glm::vec3(1.0f, g, g));
    grown_ = peak->KickPulse() > 0.0f;
  }
}

MeshRenderer* MovingWall::Mesh() {
  if (!mesh_) mesh_ = GetComponentInChildren<MeshRenderer>();
  return mesh_.Get();
}

}  // namespace Marvolt
