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
// Closer than this to the grid counts as on it (a quarter of a beat at 120 bpm). Positions
// come from the run's clock, so a join falls on a downbeat to a rounding; a segment just short
// of one must stay where it joins, not be pulled back a whole bar over the one before it
// (which put that one's last hazards into its opening cells). After a song change a segment
// is pulled back onto the new grid.
constexpr float kOnGrid = 4.0f;

/// How far apart two moments of a song are, on a loop of `period` seconds (none when 0).
double Apart(double a, double b, double period) {
  double d = std::abs(a - b);
  if (period > 0.0) {
    d = std::fmod(d, period);
    d = std::min(d, period - d);
  }
  return d;
}
}  // namespace

void BeatCourse::Awake() {
  lb::TakeNewestInstance(instance_, this);
  GameManager::PlayerHasBeenSpawned.Subscribe(this, &BeatCourse::OnPlayerHasBeenSpawned);
  // Subscribed while the scene wakes, before the design-time segment (on its first frame):
  // on a new Prepare the floor is back to its length before the next course joins it.
  GameManager::GameStateChanged.Subscribe(this, &BeatCourse::OnGameStateChanged);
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
  if (subscribed_) {
    GameManager::PlayerHasBeenSpawned.Unsubscribe(this, &BeatCourse::OnPlayerHasBeenSpawned);
    GameManager::GameStateChanged.Unsubscribe(this, &BeatCourse::OnGameStateChanged);
  }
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

std::optional<std::pair<std::string, double>> BeatCourse::HeardOffset() const {
  const SoundManager* sound = SoundManager::Instance();
  AudioSource* music = sound ? sound->bgmSource.Get() : nullptr;
  if (!music || !music->isPlaying()) return std::nullopt;
  AudioClipPtr clip = music->Clip();
  return std::make_pair(clip ? clip->Name() : std::string(), music->time() - Time().time);
}

bool BeatCourse::AnchorHolds() const {
  const auto heard = HeardOffset();
  if (!anchor_ || !heard || heard->first != anchor_->song) return false;
  const SongGrid* song = PlayingSong();
  const double now = Time().time;
  return Apart(heard->second + now, anchor_->musicOffset + now, song ? song->seconds : 0.0) <
         double(kOnGrid / RunSpeed());
}

void BeatCourse::FollowMusic() {
  if (!anchor_ || AnchorHolds()) return;
  if (const auto heard = HeardOffset()) {
    anchor_->song = heard->first;
    anchor_->musicOffset = heard->second;
  }
}

double BeatCourse::ArrivalTime(float z) const {
  const auto heard = HeardOffset();
  const GameManager* gm = GameManager::Instance();
  if (!heard || !gm || !gm->playerController) return -1.0;
  const double speed = double(RunSpeed());
  if (!anchor_) {
    const float playerZ = gm->playerController->transform()->position().z;
    return Time().time + heard->second + double(z - playerZ) / speed;
  }
  // When the player gets there, by the distance from its spawn: the same at every frame rate.
  const double at = anchor_->spawnTime + double(z - anchor_->spawnZ) / speed;
  return at + (AnchorHolds() ? anchor_->musicOffset : heard->second);
}

double BeatCourse::RunTimeAt(float z) const {
  return anchor_ ? std::max(0.0, double(z - anchor_->spawnZ) / double(RunSpeed())) : 0.0;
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

float BeatCourse::ToDownbeat(float z) const {
  const SongGrid* song = PlayingSong();
  const double t = ArrivalTime(z);
  if (!song || t < 0.0) return 0.0f;
  const float speed = RunSpeed();
  const float pull = float(song->SinceDownbeat(t)) * speed;
  const float bar = float(song->BarSecondsAt(t)) * speed;
  // Just short of the next downbeat is as good as on it: a move on by that much, never back
  // by almost a bar.
  if (bar - pull < kOnGrid) return bar - pull;
  return -pull;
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

float BeatCourse::StretchOf(const GameObject& segment) const {
  const SongGrid* song = PlayingSong();
  const PlaneScript* plane = segment.GetComponent<PlaneScript>();
  const GameManager* gm = GameManager::Instance();
  const float z = segment.transform()->position().z;
  const double t = ArrivalTime(z);
  const float designBar = 240.0f / designBpm * designSpeed;
  if (!song || song->bars.empty() || !plane || !(plane->planeHolderSize.z > 0.0f) || t < 0.0 || !gm ||
      gm->gameState() != GameState::Playing || !(designBar > 0.0f))
    return Stretch();
  const int bars = std::max(1, int(std::lround(plane->planeHolderSize.z / designBar)));
  // The bar it will start on: the one it is pulled back onto, or the next when it arrives a
  // little early (it is then drawn out to it).
  const float move = ToDownbeat(z);
  const double start = move > 0.0f ? t + double(move / RunSpeed()) : t - song->SinceDownbeat(t);
  return float(song->SecondsOfBars(start + 1e-6, bars) * double(RunSpeed()) / double(plane->planeHolderSize.z));
}

float BeatCourse::StretchAt(float z) const {
  const SongGrid* song = PlayingSong();
  double t = ArrivalTime(z);
  const float designBar = 240.0f / designBpm * designSpeed;
  if (!song || song->bars.empty() || t < 0.0 || !(designBar > 0.0f)) return Stretch();
  // The bars a segment joining there may span (4 at most): the one farthest from the design's,
  // an odd bar at the song's loop among them, is the one its marks must hold at.
  float farthest = 1.0f;
  for (int i = 0; i < 4; ++i) {
    const double bar = song->BarSecondsAt(t + 1e-6);
    if (!(bar > 0.0)) break;
    const float f = float(bar * double(RunSpeed()) / double(designBar));
    if (std::abs(std::log(f)) > std::abs(std::log(farthest))) farthest = f;
    t += bar;
  }
  return farthest;
}

void BeatCourse::Lay(GameObject& segment) {
  const GameManager* gm = GameManager::Instance();
  const bool running = gm && gm->gameState() == GameState::Playing;
  if (running) FollowMusic();
  StretchZ(segment, StretchOf(segment));
  if (!running) return;
  const float move = ToDownbeat(segment.transform()->position().z);
  // Arriving a little early: it stays where it joins and is drawn out by that much, so that
  // its end, where the next one joins, is on the downbeat; left as it was, the roundings of
  // segment after segment would add up.
  if (move > 0.0f) {
    if (const PlaneScript* plane = segment.GetComponent<PlaneScript>(); plane && plane->planeHolderSize.z > 0.0f)
      StretchZ(segment, (plane->planeHolderSize.z + move) / plane->planeHolderSize.z);
    return;
  }
  // Only a real offset (a song change) moves a segment back, never on: that would open a gap.
  if (-move >= kOnGrid) Shift(segment, move);
}

void BeatCourse::OnGameStateChanged(GameState gameState, GameState) {
  if (gameState != GameState::Prepare) return;
  anchor_.reset();
  const GameManager* gm = GameManager::Instance();
  if (gm && gm->originalPlane && floorLength_ > 0.0f) SetFloorLength(*gm->originalPlane, floorLength_);
}

void BeatCourse::SetFloorLength(GameObject& floor, float length) {
  const PlaneScript* plane = floor.GetComponent<PlaneScript>();
  if (!plane || !(plane->planeHolderSize.z > 0.0f) || !(length > 0.0f)) return;
  StretchZ(floor, length / plane->planeHolderSize.z);
}

void BeatCourse::OnPlayerHasBeenSpawned(Transform* player) {
  const GameManager* gm = GameManager::Instance();
  if (!player || !gm) return;
  // The run's clock: the player stands at its template's place at the moment of the press that
  // began the run and runs on at the run's speed. The frame that saw the press, and whether its
  // first step is taken by now, depend on the frame rate; the press and the template do not.
  float spawnZ = player->position().z;
  if (const GameObject* tpl = gm->playerTemplate.Get())
    if (const auto* pc = tpl->GetComponentInChildren<PlayerController>(true)) spawnZ = pc->transform()->position().z;
  anchor_ = Anchor{spawnZ, gm->RunStartNear(Time().time), {}, 0.0};
  if (const auto heard = HeardOffset()) {
    anchor_->song = heard->first;
    // To the microsecond: the game's clock sums frame times and stands 1e-13 s either side of
    // a press's moment depending on the rate, and a bar's edge met exactly (a section's start,
    // where the mix looks) must fall the same way at every rate.
    anchor_->musicOffset = std::round(heard->second * 1e6) / 1e6;
  }
  if (gm->originalPlane && PlaneManager::Instance()) AnchorFirstSegment(*gm->originalPlane, player->position().z);
}

void BeatCourse::AnchorFirstSegment(GameObject& floor, float playerZ) {
  const PlaneScript* plane = floor.GetComponent<PlaneScript>();
  if (!plane) return;
  if (!(floorLength_ > 0.0f)) floorLength_ = plane->planeHolderSize.z;
  // The course ahead was laid while nobody ran; now the player stands at the start and the
  // arrival at each segment is known.
  Transform* parent = PlaneManager::Instance()->transform();
  GameObject* first = nullptr;
  for (int i = 0; i < parent->childCount(); ++i) {
    GameObject* seg = parent->GetChild(i)->gameObject();
    const float z = seg->transform()->position().z;
    if (z > playerZ && (!first || z < first->transform()->position().z)) first = seg;
  }
  const SongGrid* song = PlayingSong();
  if (!first || !song || ArrivalTime(first->transform()->position().z) < 0.0) return;
  const float end = floor.transform()->position().z + floorLength_;
  float move = ToDownbeat(end);
  // Never back over the start floor, which would floor the opening gaps and hide the opening
  // spikes: on to the next bar instead, and the floor drawn out to it.
  if (move < -kOnGrid) move += float(song->BarSecondsAt(ArrivalTime(end))) * RunSpeed();
  const float at = end + move;
  const float dz = at - first->transform()->position().z;
  // Careful: coins move with the segment whose z range holds them, so a coin already moved
  // must not land in a range still to be moved: segments go farthest first on a move on,
  // nearest first on a move back.
  std::vector<GameObject*> ahead;
  for (int i = 0; i < parent->childCount(); ++i) {
    GameObject* seg = parent->GetChild(i)->gameObject();
    if (seg->transform()->position().z >= first->transform()->position().z) ahead.push_back(seg);
  }
  std::sort(ahead.begin(), ahead.end(), [dz](GameObject* a, GameObject* b) {
    const float za = a->transform()->position().z, zb = b->transform()->position().z;
    return dz > 0.0f ? za > zb : za < zb;
  });
  for (GameObject* seg : ahead) Shift(*seg, dz);
  SetFloorLength(floor, at - floor.transform()->position().z);
  EmitEvent("course", {{"z", at}, {"songTime", std::round(song->Wrap(ArrivalTime(at)) * 1e6) / 1e6}});
}

}  // namespace Marvolt
