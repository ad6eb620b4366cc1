// Band choice on the first frame and the per-frame approach to the target scale; the work per
// frame is one window test and one scale update, so hundreds of walls stay cheap.
#include "audio/MovingWall.h"

#include "audio/CameraPosition.h"
#include "audio/SoundManager.h"
#include "audio/SpectrumPeak.h"
#include "course/CameraController.h"
#include "game/GameManager.h"
#include "platform/Presentation.h"

#include <algorithm>
#include <cmath>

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
}

void MovingWall::Update() {
  const GameManager* gm = GameManager::Instance();
  if (!gm || !gm->enableMovingWall || !gm->cameraController) return;
  if (!InWindow(pos.z, CameraPosition(*gm->cameraController).z)) return;
  Transform* t = transform();
  if (targetScale.x - localScale.x > gm->fftThreshold) {
    // A rise is taken at once.
    localScale.x = targetScale.x;
  } else {
    // A fall (or a small rise) approaches the target with fftDropDownTime as time constant.
    localScale.x += (targetScale.x - t->localScale().x) * Time().deltaTime / gm->fftDropDownTime;
  }
  t->SetLocalScale(localScale);
  // The kick flash brightens the walls in view; the tint goes back to white as it fades.
  if (const SpectrumPeak* peak = SpectrumPeak::Instance(); peak && (peak->Flash() > 0.0f || flashed_)) {
    if (MeshRenderer* mesh = Mesh()) mesh->SetTint(glm::vec4(1.0f + peak->Flash()));
    flashed_ = peak->Flash() > 0.0f;
  }
}

MeshRenderer* MovingWall::Mesh() {
  if (!mesh_) mesh_ = GetComponent<MeshRenderer>();
  return mesh_.Get();
}

}  // namespace Marvolt
