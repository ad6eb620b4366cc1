// The course on the beat: segments stretched for the playing song's tempo put their hazard
// edges on beats, a run starts on a bar, and a song change brings the grid along.
#include "CourseFixture.h"
#include "FakeAudio.h"

#include "audio/SoundManager.h"
#include "course/BeatCourse.h"
#include "course/DifficultyCurve.h"
#include "course/PlaneManager.h"
#include "course/PlaneScript.h"

#include "platform/Presentation.h"

#include <algorithm>
#include <cmath>

using namespace Marvolt;
using namespace lbtest;

namespace {

SongGrid Song(const std::string& name, double bpm, double seconds = 600.0) {
  SongGrid g;
  g.name = name;
  g.bpm = bpm;
  g.seconds = seconds;
  return g;
}

// A two-bar design template: a floor of one bar, a gap of a beat, a ledge of two beats, and a
// beat of floor to the end, in design units (16.5 to the beat).
const char* kTemplate = R"({
  "name": "seg_beat_fixture", "layer": "Ignore Raycast",
  "components": [{"type": "PlaneScript", "planeHolderSize": [0, 0, 132]},
                 {"type": "BoxCollider", "isTrigger": true, "center": [0, 10, 66], "size": [60, 40, 132]}],
  "children": [
    {"name": "A", "layer": "Ground", "position": [0, -2, 33],
     "components": [{"type": "BoxCollider", "size": [44, 4, 66]}, {"type": "MeshRenderer", "mesh": "box", "size": [44, 4, 66]}]},
    {"name": "B", "layer": "Ground", "position": [0, -2, 107.25],
     "components": [{"type": "BoxCollider", "size": [44, 4, 49.5]}]}
  ]})";

class BeatCourseTest : public GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    world->SetAudio(&audio);
    world->physics().SetBackend(lb::CreateBulletPhysicsWorld());
    Load();
    world->AddTemplate("seg_beat_fixture", nlohmann::json::parse(kTemplate));
    PlaneManager::Instance()->planeHolderTemplateList = {world->Template("seg_beat_fixture")};
    beat().SetSongs({Song("slow", 108), Song("design", 120), Song("neon", 124), Song("fast", 138)});
    // The game's first frame starts its own background music; the tests' songs come after it.
    Frame();
  }
  BeatCourse& beat() { return *BeatCourse::Instance(); }
  FakeChannel& music() { return *static_cast<FakeChannel*>(SoundManager::Instance()->bgmSource->channel()); }
  void PlaySong(const std::string& name, double at) {
    music().SetClip(std::make_shared<FakeClip>(name, 600.0));
    music().Play();
    music().position = at;
  }
  // Frames with the music clock running along with the game's.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      Frame();
      music().position += 1.0 / 30.0;
    }
  }
  std::vector<lb::GameObject*> Segments() {
    std::vector<lb::GameObject*> out;
    for (lb::Transform* t : PlaneManager::Instance()->transform()->children()) out.push_back(t->gameObject());
    return out;
  }
  /// Distance from z to the nearest beat of the song the player hears on arrival, in units.
  double OffBeat(float z, double bpm) {
    const double beatUnits = 60.0 / bpm * 33.0;
    const double arrival = beat().ArrivalTime(z) * 33.0;
    const double r = std::fmod(arrival, beatUnits);
    return std::min(r, beatUnits - r);
  }
  double OffBar(float z, double bpm) {
    const double barUnits = 240.0 / bpm * 33.0;
    const double r = std::fmod(beat().ArrivalTime(z) * 33.0, barUnits);
    return std::min(r, barUnits - r);
  }
  FakeAudio audio;
};

TEST_F(BeatCourseTest, StretchedSegmentsPutEveryEdgeOnABeatOfTheSong) {
  struct Case {
    const char* song;
    double bpm;
  };
  for (const Case c : {Case{"slow", 108}, Case{"design", 120}, Case{"neon", 124}, Case{"fast", 138}}) {
    SCOPED_TRACE(c.song);
    PlaySong(c.song, 0.0);
    const double beatUnits = 60.0 / c.bpm * 33.0;
    EXPECT_NEAR(beat().Stretch(), beatUnits / 16.5, 1e-5);
    lb::GameObject* seg = world->Instantiate(world->Template("seg_beat_fixture"), {0, 0, 500}, glm::quat(1, 0, 0, 0));
    beat().Lay(*seg);
    const float origin = seg->transform()->position().z;
    EXPECT_NEAR(seg->GetComponent<PlaneScript>()->planeHolderSize.z, 8 * beatUnits, 1e-3);
    // Each floor's two edges, in beats from the segment's start, must be whole beats: 0-4 and 5-8.
    std::vector<double> edges;
    for (lb::Transform* child : seg->transform()->children()) {
      auto* box = child->gameObject()->GetComponent<lb::BoxCollider>();
      const double mid = child->position().z + box->center.z - origin;
      edges.push_back((mid - box->size.z / 2) / beatUnits);
      edges.push_back((mid + box->size.z / 2) / beatUnits);
      if (auto* mesh = child->gameObject()->GetComponent<lb::MeshRenderer>()) {
        EXPECT_FLOAT_EQ(mesh->size.z, box->size.z);
      }
    }
    const std::vector<double> expect{0, 4, 5, 8};
    ASSERT_EQ(edges.size(), expect.size());
    for (size_t i = 0; i < edges.size(); ++i) EXPECT_NEAR(edges[i], expect[i], 1e-4);
    // The physics sees the stretched floor: a ray just past the stretched gap's end hits ground.
    const float inLedge = origin + float(5.2 * beatUnits);
    EXPECT_TRUE(
        world->physics().Raycast({0, 10, inLedge}, {0, -1, 0}, 50, gm().groundLayerMask, lb::QueryTriggers::Ignore));
    const float inGap = origin + float(4.5 * beatUnits);
    EXPECT_FALSE(
        world->physics().Raycast({0, 10, inGap}, {0, -1, 0}, 50, gm().groundLayerMask, lb::QueryTriggers::Ignore));
    world->DestroyImmediate(seg);
  }
}

// A design template whose first hazard comes early: a beat of floor, a gap of a beat, then
// floor to the end of its two bars. A segment pulled back over the start floor by more than a
// beat has that gap floored.
const char* kOpeningGap = R"({
  "name": "seg_opening_gap", "layer": "Ignore Raycast",
  "components": [{"type": "PlaneScript", "planeHolderSize": [0, 0, 132]},
                 {"type": "BoxCollider", "isTrigger": true, "center": [0, 10, 66], "size": [60, 40, 132]}],
  "children": [
    {"name": "A", "layer": "Ground", "position": [0, -2, 8.25],
     "components": [{"type": "BoxCollider", "size": [44, 4, 16.5]}]},
    {"name": "B", "layer": "Ground", "position": [0, -2, 82.5],
     "components": [{"type": "BoxCollider", "size": [44, 4, 99]}]}
  ]})";

// Where the start floor (the design-time segment's ground) ends along z.
float FloorEnd(lb::GameObject& floor) {
  float end = floor.transform()->position().z;
  for (lb::Transform* child : floor.transform()->children())
    if (auto* box = child->gameObject()->GetComponent<lb::BoxCollider>())
      end = std::max(end, child->position().z + box->center.z + box->size.z / 2);
  return end;
}

// Wherever the song is when the run starts, the first segment goes onto the first bar the
// player reaches at the end of the start floor, never back over it (which floored its
// opening gap: some runs began with 7 s of nothing), and the floor ends where it begins; the
// segments after it join end to end, each on a bar.
TEST_F(BeatCourseTest, ARunStartsOnTheFirstBarPastTheStartFloorWhereverTheSongIs) {
  const double bar = 240.0 / 124.0 * 33.0;
  for (int step = 0; step <= 100; ++step) {
    const double at = step * 0.02;
    SCOPED_TRACE(at);
    MakeWorld();
    SetUp();
    world->AddTemplate("seg_opening_gap", nlohmann::json::parse(kOpeningGap));
    PlaneManager::Instance()->planeHolderTemplateList = {world->Template("seg_opening_gap")};
    PlaySong("neon", at);
    gm().CleanScene();
    Run(3);
    ASSERT_EQ(Segments().size(), 1u);
    lb::GameObject& floor = *gm().originalPlane.Get();
    const float authored = FloorEnd(floor);
    gm().StartGame();
    Run(2);
    const float first = Segments()[0]->transform()->position().z;
    ASSERT_GE(first, authored - 4.0f) << "pulled back over the start floor";
    ASSERT_LT(first, authored + bar + 0.01);
    EXPECT_NEAR(FloorEnd(floor), first, 0.01);
    EXPECT_LT(OffBar(first, 124), 0.01);
    // The opening gap is open: a ray in its middle meets no ground.
    const float gap = first + float(1.5 * 60.0 / 124.0 * 33.0);
    EXPECT_FALSE(
        world->physics().Raycast({-15, 10, gap}, {0, -1, 0}, 50, gm().groundLayerMask, lb::QueryTriggers::Ignore));
    for (int next = 0; next < 4; ++next) {
      auto* last = Segments().back()->GetComponent<PlaneScript>();
      const float join = last->transform()->position().z + last->planeHolderSize.z;
      last->SpawnNextPlane();
      const float z = Segments().back()->transform()->position().z;
      ASSERT_NEAR(z, join, 0.01) << "segment " << next + 1 << " does not join the one before";
      ASSERT_LT(OffBar(z, 124), 0.01) << "segment " << next + 1;
    }
  }
}

TEST_F(BeatCourseTest, TheGridFollowsASongChange) {
  PlaySong("neon", 0.4);
  Run(3);
  gm().StartGame();
  Run(2);
  // The next song starts somewhere off the old grid; the next segment lands on its bars and
  // takes its beat length.
  PlaySong("slow", 0.9);
  auto* current = Segments()[0]->GetComponent<PlaneScript>();
  current->SpawnNextPlane();
  ASSERT_EQ(Segments().size(), 2u);
  lb::GameObject* next = Segments()[1];
  const float z = next->transform()->position().z;
  EXPECT_LT(OffBar(z, 108), 0.5);
  EXPECT_NEAR(next->GetComponent<PlaneScript>()->planeHolderSize.z, 8 * 60.0 / 108 * 33, 1e-3);
  // Pulled back onto the bar, never pushed on (a push would open a gap).
  EXPECT_LE(z, current->transform()->position().z + current->planeHolderSize.z);
}

TEST_F(BeatCourseTest, ASegmentJustShortOfADownbeatStaysWhereItJoins) {
  // Units short of the next downbeat on arrival: as a song change that moved the grid by a
  // hair leaves it.
  for (double early : {0.3, 1.5, 3.0}) {
    SCOPED_TRACE(early);
    MakeWorld();
    SetUp();
    PlaySong("design", 0.4);
    Run(3);
    gm().StartGame();
    Run(2);
    auto* current = Segments()[0]->GetComponent<PlaneScript>();
    const float onBar = current->transform()->position().z + current->planeHolderSize.z;
    const float join = onBar - float(early);
    lb::GameObject* next = world->Instantiate(world->Template("seg_beat_fixture"), {0, 0, join}, glm::quat(1, 0, 0, 0));
    beat().Lay(*next);
    EXPECT_NEAR(next->transform()->position().z, join, 1e-3) << "pulled back over the segment before";
    // Drawn out by that much: where the one after it joins is on a downbeat again.
    const float end = join + next->GetComponent<PlaneScript>()->planeHolderSize.z;
    EXPECT_LT(OffBar(end, 120), 0.05);
    world->DestroyImmediate(next);
  }
}

TEST_F(BeatCourseTest, QuietPartsOfTheSongAheadReadAsQuiet) {
  SongGrid g = Song("neon", 120, 40.0);
  g.sections = {{0.0, 4, 0.0}, {8.0, 8, 1.0}, {24.0, 4, 0.3}};
  beat().SetSongs({g});
  PlaySong("neon", 0.0);
  Run(1);
  gm().StartGame();
  Run(2);
  music().position = 6.0;
  const float pz = gm().playerController->transform()->position().z;
  struct Case {
    double secondsAhead;
    double intensity;
  };
  // 6 s in: the intro; 2 s later the full part; then the breakdown; past the end it loops.
  for (const Case c : {Case{0.5, 0.0}, Case{3.0, 1.0}, Case{20.0, 0.3}, Case{30.0, 1.0}, Case{34.5, 0.0}}) {
    SCOPED_TRACE(c.secondsAhead);
    const float z = pz + float(c.secondsAhead * 33.0);
    EXPECT_DOUBLE_EQ(beat().IntensityAt(z), c.intensity);
    EXPECT_EQ(beat().QuietAt(z), c.intensity < 0.5);
  }
}

TEST_F(BeatCourseTest, AQuietPartWhereTheNextSegmentGoesLaysItFromTheLighterTier) {
  auto* curve = PlaneManager::Instance()->gameObject()->GetComponent<DifficultyCurve>();
  ASSERT_NE(curve, nullptr);
  auto light = nlohmann::json::parse(kTemplate);
  light["name"] = "seg_beat_light";
  world->AddTemplate("seg_beat_light", light);
  curve->tiers = {{0.0f, {world->Template("seg_beat_light")}}, {0.2f, {world->Template("seg_beat_fixture")}}};
  SongGrid g = Song("neon", 120, 64.0);
  g.sections = {{0.0, 8, 1.0}, {16.0, 8, 0.0}, {32.0, 16, 1.0}};
  beat().SetSongs({g});
  PlaySong("neon", 0.0);
  gm().StartGame();
  Run(12);
  ASSERT_EQ(curve->CurrentTier(), 1);
  // Puts the music where the player reaches the next segment's place at song time `at`.
  auto arriveAt = [&](double at) {
    float join = 0.0f;
    for (lb::GameObject* seg : Segments())
      join = std::max(join, seg->transform()->position().z + seg->GetComponent<PlaneScript>()->planeHolderSize.z);
    const float pz = gm().playerController->transform()->position().z;
    music().position = at - (join - pz) / 33.0;
    Run(1);
  };
  arriveAt(20.0);
  EXPECT_EQ(curve->CurrentTier(), 0);
  EXPECT_EQ(PlaneManager::Instance()->planeHolderTemplateList.front().Get(), world->Template("seg_beat_light"));
  arriveAt(40.0);
  EXPECT_EQ(curve->CurrentTier(), 1);
  EXPECT_EQ(PlaneManager::Instance()->planeHolderTemplateList.front().Get(), world->Template("seg_beat_fixture"));
}

TEST(SongIndex, ReadsTheGridAndSkipsEntriesItCannotUse) {
  const auto index = nlohmann::json::parse(R"({"songs": [
    {"file": "a.ogg", "bpm": 124, "seconds": 100, "downbeat": 0.25,
     "sections": [{"start": 0.25, "bars": 4, "intensity": 0}, {"start": 8, "bars": 2}, {"bars": 3}]},
    {"file": "b.ogg", "bpm": 0},
    {"bpm": 120},
    {"file": "c.ogg", "bpm": "fast"},
    {"file": "d.ogg", "bpm": 96}]})");
  const auto songs = ParseSongIndex(index);
  ASSERT_EQ(songs.size(), 2u);
  EXPECT_EQ(songs[0].name, "a");
  EXPECT_EQ(songs[0].sections.size(), 2u);
  EXPECT_DOUBLE_EQ(songs[0].sections[1].intensity, 1.0);
  EXPECT_EQ(FindSong(songs, "d"), &songs[1]);
  EXPECT_EQ(FindSong(songs, "b"), nullptr);
  EXPECT_TRUE(ParseSongIndex(nlohmann::json::array()).empty());

  const SongGrid& a = songs[0];  // a bar is 240/124 s
  const double bar = 240.0 / 124.0;
  struct Case {
    double t, since;
  };
  for (const Case c : {Case{0.25, 0.0}, Case{0.25 + bar * 3.5, bar * 0.5}, Case{0.1, bar - 0.15},
                       Case{100.25 + bar * 0.25, bar * 0.25}}) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(a.SinceDownbeat(c.t), c.since, 1e-9);
  }
}

}  // namespace
