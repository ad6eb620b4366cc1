// The whole order of one frame, seen from one log: physics steps with their callbacks and
// contacts, the update phase with a routine for each kind of wait and a delayed call, the
// render and end-of-frame hooks, a destruction, a scene load and the preferences commit. Frames
// long enough for 0, 1 and 2 physics steps each get their exact sequence.
#include "backends/headless/NullPhysicsWorld.h"
#include "backends/headless/NullPreferences.h"
#include "platform/PhysicsComponents.h"
#include "platform/Preferences.h"
#include "platform/World.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lb;

// One log for the whole process, because the physics world, the preferences, the hooks and the
// components all write to it and their relative order is what counts. It outlives each test case,
// so a case has to clear it before it records.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
void Note(std::string what) { Log().push_back(std::move(what)); }

/// The null world's behaviour, plus a step that says it ran and a trigger and a collision
/// between the first two colliders on every step.
class ContactEveryStep final : public PhysicsWorld {
public:
  BodyId CreateBody(const BodyDef& def) override { return inner_.CreateBody(def); }
  void DestroyBody(BodyId b) override { inner_.DestroyBody(b); }
  bool IsValid(BodyId b) const override { return inner_.IsValid(b); }
  Pose GetBodyPose(BodyId b) const override { return inner_.GetBodyPose(b); }
  void SetBodyPose(BodyId b, const Pose& p) override { inner_.SetBodyPose(b, p); }
  glm::vec3 GetLinearVelocity(BodyId b) const override { return inner_.GetLinearVelocity(b); }
  void SetLinearVelocity(BodyId b, glm::vec3 v) override { inner_.SetLinearVelocity(b, v); }
  glm::vec3 GetAngularVelocity(BodyId b) const override { return inner_.GetAngularVelocity(b); }
  void SetAngularVelocity(BodyId b, glm::vec3 v) override { inner_.SetAngularVelocity(b, v); }
  void SetMass(BodyId b, float m) override { inner_.SetMass(b, m); }
  void SetUseGravity(BodyId b, bool g) override { inner_.SetUseGravity(b, g); }
  void SetKinematic(BodyId b, bool k) override { inner_.SetKinematic(b, k); }
  void SetConstraints(BodyId b, BodyConstraints c) override { inner_.SetConstraints(b, c); }
  void AddAcceleration(BodyId b, glm::vec3 a) override { inner_.AddAcceleration(b, a); }
  void AddForce(BodyId b, glm::vec3 f) override { inner_.AddForce(b, f); }
  ColliderId CreateCollider(const ColliderDef& def) override {
    // Ids are kept in order of creation and are not removed by DestroyCollider(), so the first two
    // colliders made have to stay alive for as long as steps report them.
    userIds_.push_back(def.userId);
    return inner_.CreateCollider(def);
  }
  void DestroyCollider(ColliderId c) override { inner_.DestroyCollider(c); }
  bool IsValid(ColliderId c) const override { return inner_.IsValid(c); }
  void SetColliderPose(ColliderId c, const Pose& p) override { inner_.SetColliderPose(c, p); }
  void SetColliderOffset(ColliderId c, const Pose& p) override { inner_.SetColliderOffset(c, p); }
  void SetColliderLayer(ColliderId c, int layer) override { inner_.SetColliderLayer(c, layer); }
  void SetColliderTrigger(ColliderId c, bool t) override { inner_.SetColliderTrigger(c, t); }
  void AttachCollider(ColliderId c, BodyId b) override { inner_.AttachCollider(c, b); }
  void SetGravity(glm::vec3 g) override { inner_.SetGravity(g); }
  glm::vec3 Gravity() const override { return inner_.Gravity(); }
  void SetLayerCollision(int a, int b, bool c) override { inner_.SetLayerCollision(a, b, c); }
  bool LayersCollide(int a, int b) const override { return inner_.LayersCollide(a, b); }
  // The inner world is not stepped, so nothing moves or falls; the contacts come from the list of
  // ids alone and are the same on every step.
  void Step(float) override {
    Note("physics step");
    // Contacts() shows the latest step only. Without the clear, the second step of a long frame
    // would deliver the first step's pair again.
    contacts_.clear();
    if (userIds_.size() < 2) return;
    // The same pair is reported as a trigger and as a collision, so a single step exercises both
    // callbacks and fixes their order.
    contacts_.push_back({userIds_[0], userIds_[1], ContactKind::TriggerEnter});
    contacts_.push_back({userIds_[0], userIds_[1], ContactKind::CollisionEnter});
  }
  const std::vector<ContactEvent>& Contacts() const override { return contacts_; }
  std::optional<RaycastHit> Raycast(glm::vec3 o, glm::vec3 d, float m, LayerBits l, bool t) override {
    return inner_.Raycast(o, d, m, l, t);
  }
  std::optional<RaycastHit> SphereCast(glm::vec3 o, float r, glm::vec3 d, float m, LayerBits l, bool t) override {
    return inner_.SphereCast(o, r, d, m, l, t);
  }
  std::vector<uint64_t> OverlapSphere(glm::vec3 c, float r, LayerBits l, bool t) override {
    return inner_.OverlapSphere(c, r, l, t);
  }

private:
  NullPhysicsWorld inner_;
  std::vector<uint64_t> userIds_;
  std::vector<ContactEvent> contacts_;
};

/// Keeps nothing; says when the frame commits.
class CommitLog final : public NullPreferences {
public:
  void Commit() override { Note("prefs commit"); }
};

/// The component whose callbacks are logged. On the frame under watch it also starts an
/// end-of-frame routine, destroys the victim and asks for the next scene.
class Probe : public Component {
  LB_COMPONENT(Probe)
public:
  // Static, so that the test can switch it without a pointer to the component and the waiting
  // condition routine can read it. It carries over between cases, so the test sets it back after
  // the watched frame.
  static inline bool watching = false;
  Ref<GameObject> victim;

  // Runs in the zero-length setup frame. The 0.005 s waits cannot end there but are over within
  // the shortest watched frame, 0.01 s, so in each case every wait finishes in the frame under
  // watch.
  void Start() override {
    StartRoutine(NextFrameRoutine());
    StartRoutine(SecondsRoutine());
    StartRoutine(RealtimeRoutine());
    StartRoutine(FixedStepRoutine());
    StartRoutine(ConditionRoutine());
    Invoke(&Probe::Delayed, 0.005f);
  }
  void FixedUpdate() override { Note("fixed update"); }
  void OnTriggerEnter(Collider&) override { Note("trigger enter"); }
  void OnCollisionEnter(const Collision&) override { Note("collision enter"); }
  void Update() override {
    Note("update");
    // Without this return the setup frame would already destroy the victim and load the next
    // scene, and the watched frame would have neither to show.
    if (!watching) return;
    StartRoutine(EndOfFrameRoutine());
    // Both requests are only noted here: the log shows the destruction and the load after the
    // end-of-frame routine, well after this Update has returned.
    world().Destroy(victim.Get());
    world().LoadScene("Next");
  }
  void LateUpdate() override { Note("late update"); }
  void Delayed() { Note("delayed call"); }

private:
  Routine NextFrameRoutine() {
    co_await NextFrame{};
    Note("routine: next frame");
  }
  Routine SecondsRoutine() {
    co_await WaitSeconds{0.005f};
    Note("routine: seconds");
  }
  Routine RealtimeRoutine() {
    co_await WaitRealtime{0.005f};
    Note("routine: real time");
  }
  Routine FixedStepRoutine() {
    // Loops, unlike the other routines, because a frame with two physics steps must log it once
    // after each of them.
    for (;;) {
      co_await NextFixedStep{};
      Note("routine: fixed step");
    }
  }
  Routine ConditionRoutine() {
    // The predicate is false throughout the setup frame, so the routine is still waiting when the
    // watched frame begins.
    co_await WaitUntil{[] { return watching; }};
    Note("routine: condition");
  }
  Routine EndOfFrameRoutine() {
    co_await EndOfFrame{};
    Note("routine: end of frame");
  }
};

/// Says when it goes, and when the loaded scene wakes.
class Witness : public Component {
  LB_COMPONENT(Witness)
public:
  void Awake() override { Note(gameObject()->name() + ": awake"); }
  void OnDestroy() override { Note(gameObject()->name() + ": destroyed"); }
};

struct StepCase {
  double frameSeconds;
  int physicsSteps;
};

// Found by the test framework through argument-dependent lookup; without it a failing case would
// be printed as raw bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.frameSeconds << " s"; }

class FrameOrder : public ::testing::TestWithParam<StepCase> {};

TEST_P(FrameOrder, OneFrameRunsEveryPhaseInItsPlace) {
  // Next.json names Witness as text, so the type has to be in the registry before the load. Probe
  // is added by type in code and needs no entry.
  ComponentRegistry::Global().Add<Witness>();
  test::TempDir assets;
  std::filesystem::create_directories(assets / "scenes");
  std::ofstream(assets / "scenes" / "Next.json")
      << R"({"objects": [{"name": "Loaded", "components": [{"type": "Witness"}]}]})";
  WorldConfig config;
  config.assetRoots = {assets.Path()};
  World world(config);
  // Set before the first collider is added, so that both colliders pass through CreateCollider()
  // here and their ids are recorded.
  world.physics().SetBackend(std::make_unique<ContactEveryStep>());
  CommitLog prefs;
  world.SetPreferences(&prefs);
  world.hooks().render = [] { Note("render"); };
  world.hooks().endOfFrame = [](float) { Note("end-of-frame hook"); };
  world.hooks().sceneLoaded = [](const std::string& name) { Note("scene loaded: " + name); };

  GameObject* probe = world.CreateGameObject("Probe");
  probe->AddComponent<BoxCollider>()->isTrigger = true;
  GameObject* other = world.CreateGameObject("Other");
  other->AddComponent<BoxCollider>();
  GameObject* victim = world.CreateGameObject("Victim");
  victim->AddComponent<Witness>();
  probe->AddComponent<Probe>()->victim = Ref<GameObject>(victim);
  // Probe and Other are kept across the load of Next, which happens inside the watched frame.
  world.DontDestroyOnLoad(probe);
  world.DontDestroyOnLoad(other);

  // A frame of no length starts everything and takes no physics step.
  Probe::watching = false;
  // Runs the Start() that queues the routines and the delayed call. What it logs, such as the
  // victim waking, is thrown away by the clear that follows.
  world.RunFrame(InputState{}, 0.0);
  Log().clear();
  Probe::watching = true;
  world.RunFrame(InputState{}, GetParam().frameSeconds);
  Probe::watching = false;

  std::vector<std::string> expected;
  // One block of five entries for each step: a step's contacts and its routine are finished before
  // the next fixed update begins. With two steps, ten entries come before the single update.
  for (int step = 0; step < GetParam().physicsSteps; ++step)
    expected.insert(expected.end(),
                    {"fixed update", "physics step", "trigger enter", "collision enter", "routine: fixed step"});
  // The four waiting routines resume in the order Start() launched them, after Update and before
  // the delayed call. Destruction comes before the scene load, and the commit closes the frame.
  // These fourteen entries are the same in each case, giving totals of 14, 19 and 24.
  expected.insert(expected.end(),
                  {"update", "routine: next frame", "routine: seconds", "routine: real time", "routine: condition",
                   "delayed call", "late update", "render", "routine: end of frame", "Victim: destroyed",
                   "scene loaded: Next", "Loaded: awake", "end-of-frame hook", "prefs commit"});
  EXPECT_EQ(Log(), expected);
}

// With a fixed step of 0.02 s, frames of 0.01, 0.02 and 0.04 s hold 0, 1 and 2 steps. The lambda
// builds names such as 2Steps, since a test name may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(PhysicsSteps, FrameOrder,
                         ::testing::Values(StepCase{0.01, 0}, StepCase{0.02, 1}, StepCase{0.04, 2}),
                         [](const auto& test) { return std::to_string(test.param.physicsSteps) + "Steps"; });

}  // namespace
