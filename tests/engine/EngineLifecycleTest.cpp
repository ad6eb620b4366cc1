// The order of component callbacks, deferred and immediate destruction, and Ref emptiness.
#include "TestComponents.h"

using namespace lb;
using namespace lbtest;
using Strings = std::vector<std::string>;

namespace {

// Take() hands back the entries logged since the previous Take(), so a bare Take() throws away
// what the setup logged and the next comparison sees just the frames under test.
class Lifecycle : public WorldTest {};

TEST_F(Lifecycle, SceneLoadWakesParentsBeforeChildrenAndStartsBeforeFirstUpdate) {
  nlohmann::json scene = {{"objects",
                           {{{"name", "A"},
                             {"components", {{{"type", "Recorder"}}}},
                             {"children", {{{"name", "A1"}, {"components", {{{"type", "Recorder"}}}}}}}},
                            {{"name", "B"}, {"components", {{{"type", "Recorder"}}}}}}}};
  ASSERT_TRUE(world.LoadSceneData("S", scene));
  // Each component's OnEnable follows its own Awake directly; the load does not wake everything
  // first and enable afterwards. A1 comes before B because the tree is walked depth first.
  EXPECT_EQ(Take(), (Strings{"A.Awake", "A.OnEnable", "A1.Awake", "A1.OnEnable", "B.Awake", "B.OnEnable"}));
  world.RunFrame(input, 0.01);  // short frame: no physics step yet
  EXPECT_EQ(Take(), (Strings{"A.Start", "A1.Start", "B.Start", "A.Update", "A1.Update", "B.Update", "A.LateUpdate",
                             "A1.LateUpdate", "B.LateUpdate"}));
}

TEST_F(Lifecycle, ObjectMadeDuringUpdateWakesAtOnceAndStartsNextFrame) {
  GameObject* maker = world.CreateGameObject("Maker");
  auto* r = maker->AddComponent<Recorder>();
  r->onUpdate = [](Recorder& self) {
    // The counter lets just the first Update make an object; without it the second frame would log
    // another New waking.
    if (self.value++ == 0) self.world().CreateGameObject("New")->AddComponent<Recorder>();
  };
  Take();
  world.RunFrame(input, 0.01);
  // New is awake before Maker's LateUpdate, yet gets no LateUpdate of its own here because it has
  // not started.
  EXPECT_EQ(Take(), (Strings{"Maker.Start", "Maker.Update", "New.Awake", "New.OnEnable", "Maker.LateUpdate"}));
  world.RunFrame(input, 0.01);
  EXPECT_EQ(Take(), (Strings{"New.Start", "Maker.Update", "New.Update", "Maker.LateUpdate", "New.LateUpdate"}));
}

TEST_F(Lifecycle, FixedUpdateRunsOncePerFixedStepOfAccumulatedTime) {
  world.CreateGameObject("P")->AddComponent<Recorder>();
  auto* r = world.Find("P")->GetComponent<Recorder>();
  Frame();  // Start runs in the update phase; the first physics step was before it
  EXPECT_EQ(r->fixedUpdates, 0);
  Frame(30);
  const int fixed = r->fixedUpdates;
  // 30 frames of 1/30 s hold 50 steps of 0.02 s, give or take the one in the accumulator.
  EXPECT_NEAR(fixed, 50, 1);
}

TEST_F(Lifecycle, DeactivationStopsCallbacksAndReactivationDoesNotWakeAgain) {
  GameObject* o = world.CreateGameObject("O");
  GameObject* child = world.CreateGameObject("C", o->transform());
  child->AddComponent<Recorder>();
  Frame();
  Take();
  // Switching off the parent leaves the child's own flag set, so activeInHierarchy and activeSelf
  // differ, and switching the parent on again is enough to bring the child back.
  o->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  Frame();
  EXPECT_EQ(Take(), (Strings{"C.OnDisable"}));
  o->SetActive(true);
  Frame();
  EXPECT_EQ(Take(), (Strings{"C.OnEnable", "C.Update", "C.LateUpdate"}));
}

TEST_F(Lifecycle, DisabledComponentGetsAwakeButNoStartUntilEnabled) {
  GameObject* o = world.CreateGameObject("O");
  // The object is off while the component is added: on an active object AddComponent runs Awake
  // and OnEnable at once, before SetEnabled(false) could hold OnEnable back.
  o->SetActive(false);
  auto* r = o->AddComponent<Recorder>();
  r->SetEnabled(false);
  o->SetActive(true);
  Frame();
  EXPECT_EQ(Take(), (Strings{"O.Awake"}));
  r->SetEnabled(true);
  Frame();
  EXPECT_EQ(Take(), (Strings{"O.OnEnable", "O.Start", "O.Update", "O.LateUpdate"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
  GameObject* o = world.CreateGameObject("O");
  // The Recorder sits on the child, so its entries show that destroying the parent takes the
  // subtree along.
  world.CreateGameObject("Child", o->transform())->AddComponent<Recorder>();
  Ref<GameObject> ref(o);
  Frame();
  Take();
  world.Destroy(o);
  EXPECT_TRUE(ref);  // still there for the rest of this frame
  Frame();
  EXPECT_FALSE(ref);
  // The doomed child still gets a full Update and LateUpdate in the frame that removes it, and
  // OnDisable comes before OnDestroy.
  EXPECT_EQ(Take(), (Strings{"Child.Update", "Child.LateUpdate", "Child.OnDisable", "Child.OnDestroy"}));
  Frame();
  EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, DestroyAfterDelayWaitsForGameTime) {
  GameObject* o = world.CreateGameObject("O");
  Ref<GameObject> ref(o);
  // The first frame leaves game time at 0, so a delay of 0.5 s at 30 frames a second needs 16
  // frames, not 15.
  world.Destroy(o, 0.5f);
  Frame(15);  // frames 0-14: time reaches 14/30 < 0.5
  EXPECT_TRUE(ref);
  Frame(1);  // time 15/30 = 0.5
  EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, DestroyImmediateClearsRefsAtOnceAndSkipsTheRestOfTheFrame) {
  GameObject* a = world.CreateGameObject("A");
  GameObject* b = world.CreateGameObject("B");
  auto* ra = a->AddComponent<Recorder>();
  b->AddComponent<Recorder>();
  Ref<GameObject> refB(b);
  Ref<Recorder> refR(b->GetComponent<Recorder>());
  // The lambda holds a handle, not a raw pointer: it runs again in this test's last frame, when B
  // is gone and Get() yields null.
  ra->onUpdate = [refB](Recorder& self) { self.DestroyImmediate(refB.Get()); };
  Frame();
  EXPECT_FALSE(refB);
  EXPECT_FALSE(refR);
  EXPECT_EQ(Take(), (Strings{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "A.Start", "B.Start", "A.Update",
                             "B.OnDisable", "B.OnDestroy", "A.LateUpdate"}));
  // Destroying through an empty handle does nothing.
  world.Destroy(refB.Get());
  world.DestroyImmediate(refR.Get());
  Frame();
}

TEST_F(Lifecycle, RefsOfReusedSlotsStayEmpty) {
  Ref<GameObject> old(world.CreateGameObject("Old"));
  world.DestroyImmediate(old.Get());
  GameObject* fresh = world.CreateGameObject("Fresh");
  // If Fresh takes over the slot that Old left, the old handle must still not resolve to it.
  EXPECT_FALSE(old);
  EXPECT_EQ(Ref<GameObject>(fresh).Get(), fresh);
  EXPECT_FALSE(Ref<GameObject>());
  EXPECT_FALSE(Ref<GameObject>(nullptr));
}

TEST_F(Lifecycle, DestroyingAComponentLeavesItsObject) {
  GameObject* o = world.CreateGameObject("O");
  auto* r = o->AddComponent<Recorder>();
  Ref<Recorder> ref(r);
  Frame();
  Take();
  world.Destroy(r);
  Frame();
  EXPECT_FALSE(ref);
  EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(Take(), (Strings{"O.Update", "O.LateUpdate", "O.OnDisable", "O.OnDestroy"}));
}

TEST_F(Lifecycle, DelayedCallsSurviveInactivityButNotDestruction) {
  GameObject* o = world.CreateGameObject("O");
  auto* r = o->AddComponent<Recorder>();
  r->Invoke(&Recorder::Poke, 0.1f);
  r->Invoke("Poke", 0.2f);
  o->SetActive(false);
  // This also discards the OnDisable that SetActive(false) logged, which is why the destruction at
  // the end logs OnDestroy alone.
  Take();
  Frame(4);  // time 0.1 at frame 3
  EXPECT_EQ(Take(), (Strings{"O.Poke"}));
  // Frames 4 to 6 bring the time to 6/30 = 0.2, when the call made by name falls due.
  Frame(3);
  EXPECT_EQ(Take(), (Strings{"O.Poke"}));
  r->Invoke(&Recorder::Poke, 0.1f);
  world.Destroy(o);
  Frame(10);
  EXPECT_EQ(Take(), (Strings{"O.OnDestroy"}));
}

TEST_F(Lifecycle, GameTimeFollowsFramesAndTheCap) {
  Frame();
  EXPECT_DOUBLE_EQ(world.time().time, 0.0);
  Frame(120);
  EXPECT_NEAR(world.time().time, 120.0 / 30.0, 1e-9);
  const double before = world.time().time;
  world.RunFrame(input, 5.0);  // a hitch: capped at a third of a second
  EXPECT_NEAR(world.time().time - before, 1.0 / 3.0, 1e-6);
  world.SetTimeScale(0.5f);
  const double t0 = world.time().time;
  Frame();
  EXPECT_NEAR(world.time().time - t0, 0.5 / 30.0, 1e-6);
  EXPECT_NEAR(world.time().unscaledDeltaTime, 1.0 / 30.0, 1e-6);
}

}  // namespace
