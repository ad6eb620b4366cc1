// The beat grid under the course: stretching spawned segments for the song's tempo and
// pulling each back onto a downbeat of the music that is heard.
#include "course/BeatCourse.h"

#include "audio/SongLibrary.h"
#include "audio/SoundManager.h"
#include "course/PlaneManager.h"
#include "course/PlaneScript.h"
#include "course/PlayerController.h"
#include "game/GameManager.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/PhysicsComponents.h"
#include "platform/Presentation.h"
#include "platform/SingleInstance.h"

#include <algorithm>
#include <cmath>

namespace Marvolt {

using namespace lb;

namespace {
// Closer than this to the grid counts as on it (a quarter of a beat at 120 bpm). The music
// clock moves in the mixer's blocks, so the arrival worked out on a frame wobbles by a unit
// or two at a high frame rate; a segment just short of a downbeat by that much must stay
// where it joins, not be pulled back a whole bar over the one before it (which put that
// one's last hazards into its opening cells). Songs loop on a bar, so in a run only a song
// change moves the grid by more.
constexpr float kOnGrid = 4.0f;
}  // namespace

void BeatCourse::Awake() {
  lb::TakeNewestInstance(instance_, this);
  GameManager::PlayerHasBeenSpawned.Subscribe(this, &BeatCourse::OnPlayerHasBeenSpawned);
  subscribed_ = true;
  if (!songs_.empty() || songIndex.empty()) return;
  auto path = world().FindAsset(songIndex);
  if (!path) {
    Log::Warning("BeatCourse: no ", songIndex, " in the assets folders; segments keep their authored length");
    return;
  }
  // The song index is read like every other asset, under the capped reader.
  lb::JsonResult data = lb::ReadJsonFile(*path);
  if (!data) {
    Log::Warning("BeatCourse: ", songIndex, " ", data.error, "; segments keep their authored length");
    return;
  }
  songs_ = ParseSongIndex(*data.value);
}

void BeatCourse::OnDestroy() {
  if (subscribed_) GameManager::PlayerHasBeenSpawned.Unsubscribe(this, &BeatCourse::OnPlayerHasBeenSpawned);
  lb::ReleaseInstance(instance_, this);
}

const SongGrid* BeatCourse::PlayingSong() const {
  const SoundManager* sound = SoundManager::Instance();
  AudioSource* music = sound ? sound->bgmSource.Get() : nullptr;
  if (!music) return nullptr;
  AudioClipPtr clip = music->Clip();
  if (!clip) return nullptr;
  // An imported song's grid comes from its analysis, which the library holds.
  if (const SongLibrary* library = CurrentSongLibrary())
    if (const SongGrid* grid = library->GridOfClip(clip->Name())) return grid;
  return FindSong(songs_, clip->Name());
}

float BeatCourse::RunSpeed() const {
  const GameManager* gm = GameManager::Instance();
  return (gm ? gm->playerSpeed : 30.0f) * 1.1f;
}

float BeatCourse::Stretch() const {
  const SongGrid* song = PlayingSong();
  if (!song || !(designBpm > 0.0f) || !(designSpeed > 0.0f)) return 1.0f;
  const double designBeat = 60.0 / double(designBpm) * double(designSpeed);
  return float(song->BeatSeconds() * double(RunSpeed()) / designBeat);
}

double BeatCourse::ArrivalTime(float z) const {
  const SoundManager* sound = SoundManager::Instance();
  AudioSource* music = sound ? sound->bgmSource.Get() : nullptr;
  const GameManager* gm = GameManager::Instance();
  if (!music || !music->isPlaying() || !gm || !gm->playerController) return -1.0;
  const float playerZ = gm->playerController->transform()->position().z;
  return music->time() + double(z - playerZ) / double(RunSpeed());
}

double BeatCourse::IntensityAt(float z) const {
  const SongGrid* song = PlayingSong();
  const double t = ArrivalTime(z);
  return song && t >= 0.0 ? song->IntensityAt(t) : 1.0;
}

float BeatCourse::JoinZ() const {
  const PlaneManager* planes = PlaneManager::Instance();
  if (!planes) return kNoJoin;
  Transform* parent = planes->transform();
  float join = kNoJoin;
  for (int i = 0; i < parent->childCount(); ++i) {
    const GameObject* seg = parent->GetChild(i)->gameObject();
    const PlaneScript* plane = seg->GetComponent<PlaneScript>();
    if (plane) join = std::max(join, seg->transform()->position().z + plane->planeHolderSize.z);
  }
  return join;
}

bool BeatCourse::QuietAhead() const {
  const float join = JoinZ();
  return join > kNoJoin && ArrivalTime(join) >= 0.0 && QuietAt(join);
}

bool BeatCourse::LoudAhead() const {
  const SongGrid* song = PlayingSong();
  const float join = JoinZ();
  return song && song->denserWhenLoud && join > kNoJoin && ArrivalTime(join) >= 0.0 &&
         IntensityAt(join) >= kLoudIntensity;
}

float BeatCourse::PullBack(float z) const {
  const SongGrid* song = PlayingSong();
  const double t = ArrivalTime(z);
  if (!song || t < 0.0) return 0.0f;
  const float speed = RunSpeed();
  const float pull = float(song->SinceDownbeat(t)) * speed;
  const float bar = float(song->BarSecondsAt(t)) * speed;
  // Just short of the next downbeat is as good as on it; only a real offset moves a segment.
  if (pull < kOnGrid || bar - pull < kOnGrid) return 0.0f;
  return pull;
}

void BeatCourse::StretchZ(GameObject& segment, float f) {
  if (!(f > 0.0f) || f == 1.0f) return;
  if (PlaneScript* plane = segment.GetComponent<PlaneScript>()) plane->planeHolderSize.z *= f;
  std::vector<BoxCollider*> boxes;
  segment.GetComponentsInChildren(boxes, true);
  for (BoxCollider* box : boxes) {
    box->center.z *= f;
    box->size.z *= f;
    // A collider builds its shape when it is enabled; a new size needs a new one.
    if (box->enabled()) {
      box->SetEnabled(false);
      box->SetEnabled(true);
    }
  }
  std::vector<MeshRenderer*> meshes;
  segment.GetComponentsInChildren(meshes, true);
  for (MeshRenderer* mesh : meshes) mesh->size.z *= f;
  // Every object below the root sits f times as far along its parent, so nested groups keep
  // their shape; the root itself stays where it was spawned.
  std::vector<Transform*> stack;
  Transform* root = segment.transform();
  for (int i = 0; i < root->childCount(); ++i) stack.push_back(root->GetChild(i));
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    glm::vec3 p = t->localPosition();
    p.z *= f;
    t->SetLocalPosition(p);
    for (int i = 0; i < t->childCount(); ++i) stack.push_back(t->GetChild(i));
  }
}

void BeatCourse::Shift(GameObject& segment, float dz) {
  if (dz == 0.0f) return;
  Transform* t = segment.transform();
  const float from = t->position().z;
  float to = from;
  if (const PlaneScript* plane = segment.GetComponent<PlaneScript>()) to += plane->planeHolderSize.z;
  glm::vec3 p = t->position();
  p.z += dz;
  t->SetPosition(p);
  // Coins are placed at the top level of the scene, over their segment.
  if (GameManager* gm = GameManager::Instance()) {
    for (const Ref<GameObject>& coin : gm->coinList) {
      if (!coin) continue;
      glm::vec3 c = coin->transform()->position();
      if (c.z < from || c.z >= to) continue;
      c.z += dz;
      coin->transform()->SetPosition(c);
    }
  }
}

float BeatCourse::ShortOfDownbeat(float z) const {
  const SongGrid* song = PlayingSong();
  const double t = ArrivalTime(z);
  if (!song || t < 0.0) return 0.0f;
  const float speed = RunSpeed();
  const float early = float(song->BarSecondsAt(t) - song->SinceDownbeat(t)) * speed;
  return early < kOnGrid ? early : 0.0f;
}

float BeatCourse::StretchOf(const GameObject& segment) const {
  const SongGrid* song = PlayingSong();
  const PlaneScript* plane = segment.GetComponent<PlaneScript>();
  const GameManager* gm = GameManager::Instance();
  const double t = ArrivalTime(segment.transform()->position().z);
  const float designBar = 240.0f / designBpm * designSpeed;
  if (!song || song->bars.empty() || !plane || !(plane->planeHolderSize.z > 0.0f) || t < 0.0 || !gm ||
      gm->gameState() != GameState::Playing || !(designBar > 0.0f))
    return Stretch();
  const int bars = std::max(1, int(std::lround(plane->planeHolderSize.z / designBar)));
  // The bar it will start on: the one it is pulled back onto, or the next when it arrives a
  // wobble short of that (it is then drawn out to it).
  double start = t - song->SinceDownbeat(t);
  if (ShortOfDownbeat(segment.transform()->position().z) > 0.0f) start += song->BarSecondsAt(t);
  return float(song->SecondsOfBars(start + 1e-6, bars) * double(RunSpeed()) / double(plane->planeHolderSize.z));
}

void BeatCourse::Lay(GameObject& segment) {
  StretchZ(segment, StretchOf(segment));
  const GameManager* gm = GameManager::Instance();
  if (!gm || gm->gameState() != GameState::Playing) return;
  const float z = segment.transform()->position().z;
  // Arriving a wobble early: it stays where it joins and is drawn out by that much, so that
  // its end, where the next one joins, is back on a downbeat; left as it was, the wobbles of
  // segment after segment would add up.
  if (const float early = ShortOfDownbeat(z); early > 0.0f) {
    if (const PlaneScript* plane = segment.GetComponent<PlaneScript>(); plane && plane->planeHolderSize.z > 0.0f)
      StretchZ(segment, (plane->planeHolderSize.z + early) / plane->planeHolderSize.z);
    return;
  }
  Shift(segment, -PullBack(z));
}

void BeatCourse::OnPlayerHasBeenSpawned(Transform* player) {
  // The course ahead was laid while nobody ran; now the player stands at the start and the
  // arrival at each segment is known.
  PlaneManager* planes = PlaneManager::Instance();
  if (!planes || !player) return;
  const float playerZ = player->position().z;
  Transform* parent = planes->transform();
  GameObject* first = nullptr;
  for (int i = 0; i < parent->childCount(); ++i) {
    GameObject* seg = parent->GetChild(i)->gameObject();
    const float z = seg->transform()->position().z;
    if (z > playerZ && (!first || z < first->transform()->position().z)) first = seg;
  }
  if (!first) return;
  const float dz = -PullBack(first->transform()->position().z);
  if (dz == 0.0f) return;
  // Careful: coins move with the segment whose z range holds them, so a coin already moved
  // back must not land in a range still to be moved: segments go nearest first.
  std::vector<GameObject*> ahead;
  for (int i = 0; i < parent->childCount(); ++i) {
    GameObject* seg = parent->GetChild(i)->gameObject();
    if (seg->transform()->position().z >= first->transform()->position().z) ahead.push_back(seg);
  }
  std::sort(ahead.begin(), ahead.end(),
            [](GameObject* a, GameObject* b) { return a->transform()->position().z < b->transform()->position().z; });
  for (GameObject* seg : ahead) Shift(*seg, dz);
}

}  // namespace Marvolt
