// What physics costs the game per fixed step: a world the size of a live course (40 platforms,
// 150 wall boxes, 20 trigger volumes, the player capsule placed forward every step), with the
// walls static, static but placed every step, or kinematic and moved every step; and the
// player's ground check (a sphere cast) and the coin placement ray.
#include "backends/bullet/BulletPhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace lb;

constexpr float kStep = 0.02f;
constexpr int kPlatforms = 40;
constexpr int kWalls = 150;
constexpr int kTriggers = 20;
constexpr float kPlatformLength = 30.0f;
constexpr int kGroundLayer = 8;

enum class Walls { Static, StaticPlaced, KinematicMoved };

struct Course {
  std::unique_ptr<PhysicsWorld> world = CreateBulletPhysicsWorld();
  BodyId player;
  std::vector<ColliderId> placedWalls;
  std::vector<BodyId> movedWalls;
  std::vector<glm::vec3> wallHomes;
  int step = 0;

  explicit Course(Walls walls) {
    // Platforms end to end, both lanes wide, so the player runs the whole course.
    for (int i = 0; i < kPlatforms; ++i)
      Box({0, -0.5f, kPlatformLength * i}, {4, 0.5f, 0.5f * kPlatformLength}, kGroundLayer, false);
    for (int i = 0; i < kWalls; ++i) {
      const glm::vec3 at{i % 2 ? 8.0f : -8.0f, 2.0f, 8.0f * (i / 2)};
      const bool moving = i % 2 == 0 && walls != Walls::Static;
      if (moving && walls == Walls::KinematicMoved) {
        BodyDef def;
        def.pose.position = at;
        def.isKinematic = true;
        movedWalls.push_back(world->CreateBody(def));
        wallHomes.push_back(at);
        Attach(movedWalls.back(), ColliderShape::Box({0.5f, 2, 3.5f}), 0, false);
      } else {
        const ColliderId id = Box(at, {0.5f, 2, 3.5f}, 0, false);
        if (moving) {
          placedWalls.push_back(id);
          wallHomes.push_back(at);
        }
      }
    }
    for (int i = 0; i < kTriggers; ++i) Box({0, 1, kPlatformLength * 2 * i + 15}, {4, 2, 0.5f}, 1, true);
    BodyDef def;
    def.pose.position = {0, 1, 0};
    def.constraints = BodyConstraints::FreezeRotation;
    player = world->CreateBody(def);
    Attach(player, ColliderShape::Capsule(0.5f, 2), 2, false);
  }

  ColliderId Box(glm::vec3 at, glm::vec3 half, int layer, bool trigger) {
    ColliderDef def;
    def.shape = ColliderShape::Box(half);
    def.ownerPose.position = at;
    def.layer = layer;
    def.isTrigger = trigger;
    def.userId = nextId++;
    return world->CreateCollider(def);
  }
  void Attach(BodyId body, const ColliderShape& shape, int layer, bool trigger) {
    ColliderDef def;
    def.shape = shape;
    def.body = body;
    def.layer = layer;
    def.isTrigger = trigger;
    def.userId = nextId++;
    world->CreateCollider(def);
  }

  // One fixed step as the game runs it: walls follow the music, the player is placed forward
  // (back to the start at the end of the course) and pulled down, then the world steps.
  void Step() {
    ++step;
    const float rise = 0.5f * std::sin(0.3f * float(step));
    for (size_t i = 0; i < placedWalls.size(); ++i)
      world->SetColliderPose(placedWalls[i], Pose{wallHomes[i] + glm::vec3(0, rise, 0)});
    for (size_t i = 0; i < movedWalls.size(); ++i)
      world->SetBodyPose(movedWalls[i], Pose{wallHomes[i] + glm::vec3(0, rise, 0)});
    Pose pose = world->GetBodyPose(player);
    pose.position.z = pose.position.z > kPlatformLength * (kPlatforms - 2) ? 0.0f : pose.position.z + 0.8f;
    pose.position.x = 0.0f;
    world->SetBodyPose(player, pose);
    world->AddAcceleration(player, {0, -500, 0});
    world->Step(kStep);
  }

  uint64_t nextId = 1;
};

void BM_Step(benchmark::State& state, Walls walls) {
  Course course(walls);
  for (int i = 0; i < 50; ++i) course.Step();
  size_t events = 0;
  for (auto _ : state) {
    course.Step();
    events += course.world->Contacts().size();
  }
  state.counters["events/step"] = benchmark::Counter(double(events) / double(state.iterations()));
}
BENCHMARK_CAPTURE(BM_Step, static_walls, Walls::Static)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Step, static_walls_placed, Walls::StaticPlaced)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Step, kinematic_walls_moved, Walls::KinematicMoved)->Unit(benchmark::kMicrosecond);

// The ground check: radius 5 straight down from the player, reaching 10; standing on ground
// it starts in overlap, over a gap (high above the course) it sweeps and misses.
void BM_GroundCheck(benchmark::State& state, float height) {
  Course course(Walls::Static);
  for (int i = 0; i < 50; ++i) course.Step();
  const glm::vec3 at = course.world->GetBodyPose(course.player).position + glm::vec3(0, height, 0);
  int hits = 0;
  for (auto _ : state) {
    hits += course.world->SphereCast(at, 5.0f, {0, -1, 0}, 10.0f, 1u << kGroundLayer, true).has_value();
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK_CAPTURE(BM_GroundCheck, on_ground, 0.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GroundCheck, in_the_air, 30.0f)->Unit(benchmark::kMicrosecond);

// The coin placement ray: 50 units down from height 10 over a lane.
void BM_CoinRay(benchmark::State& state) {
  Course course(Walls::Static);
  float z = 0.0f;
  int hits = 0;
  for (auto _ : state) {
    z = z > 1000.0f ? 0.0f : z + 7.0f;
    hits += course.world->Raycast({2, 10, z}, {0, -1, 0}, 50.0f, 1u << kGroundLayer, false).has_value();
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_CoinRay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
