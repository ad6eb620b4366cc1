// Timed routines: the frame on which each kind of wait wakes, nesting, and the end of a
// routine when its object is deactivated or destroyed or when it is stopped.
#include "TestComponents.h"

using namespace lb;
using namespace lbtest;

namespace {

/// Records the frame on which each step of a routine runs.
class Waiter : public Component {
  LB_COMPONENT(Waiter)
public:
  std::vector<std::string> log;
  bool flag = false;
  void Mark(const std::string& what) { log.push_back(what + "@" + std::to_string(Time().frameCount)); }

  Routine Frames() {
    Mark("start");
    co_await NextFrame{};
    Mark("next");
    co_await NextFrame{};
    Mark("next");
  }
  Routine Seconds(float s) {
    Mark("start");
    co_await WaitSeconds{s};
    Mark("woke");
  }
  Routine Realtime(float s) {
    Mark("start");
    co_await WaitRealtime{s};
    Mark("woke");
  }
  Routine EndFrame() {
    co_await EndOfFrame{};
    Mark("end");
  }
  Routine Fixed() {
    co_await NextFixedStep{};
    Mark(Time().inFixedStep ? "fixed" : "not-fixed");
  }
  Routine Until() {
    co_await WaitUntil{[this] { return flag; }};
    Mark("until");
  }
  Routine Inner() {
    Mark("inner");
    co_await NextFrame{};
    Mark("inner-done");
  }
  Routine Outer() {
    Mark("outer");
    co_await Inner();
    Mark("outer-done");
  }
  Routine Forever() {
    for (;;) {
      Mark("tick");
      co_await NextFrame{};
    }
  }
  Routine NoWait() {
    Mark("ran");
    co_return;
  }
  // When set, Update starts this routine on frame `startInFrame`.
  std::function<Routine(Waiter&)> startInUpdate;
  int64_t startInFrame = 1;
  void Update() override {
    log.push_back("update@" + std::to_string(Time().frameCount));
    if (startInUpdate && Time().frameCount == startInFrame) StartRoutine(startInUpdate(*this));
  }
};

class FakeOp : public AsyncOperation {
public:
  bool done = false;
  bool IsDone() const override { return done; }
};

class Routines : public WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    ComponentRegistry::Global().Add<Waiter>();
    object = world.CreateGameObject("W");
    w = object->AddComponent<Waiter>();
  }
  std::vector<std::string> Steps() {
    std::vector<std::string> out;
    for (auto& s : w->log)
      if (s.rfind("update", 0) != 0) out.push_back(s);
    return out;
  }
  GameObject* object = nullptr;
  Waiter* w = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(Routines, RunsAtOnceToItsFirstWaitThenOncePerFrameAfterUpdate) {
  Frame();  // frame 0
  w->StartRoutine(w->Frames());
  EXPECT_EQ(w->log.back(), "start@1");  // started between frames: frameCount already 1
  Frame(2);                             // frames 1 and 2
  EXPECT_EQ(w->log, (Strings{"update@0", "start@1", "update@1", "next@1", "update@2", "next@2"}));
}

TEST_F(Routines, EachWaitWakesOnItsFrame) {
  struct Case {
    const char* name;
    std::function<Routine(Waiter&)> make;
    int framesToRun;
    Strings expected;
  };
  const Case cases[] = {
      {"seconds", [](Waiter& x) { return x.Seconds(0.5f); }, 20, {"start@1", "woke@15"}},
      {"zero seconds still yields", [](Waiter& x) { return x.Seconds(0.0f); }, 3, {"start@1", "woke@1"}},
      {"realtime", [](Waiter& x) { return x.Realtime(0.1f); }, 10, {"start@1", "woke@3"}},
      {"end of frame", [](Waiter& x) { return x.EndFrame(); }, 2, {"end@1"}},
      {"fixed step", [](Waiter& x) { return x.Fixed(); }, 2, {"fixed@1"}},
      {"nested", [](Waiter& x) { return x.Outer(); }, 3, {"outer@1", "inner@1", "inner-done@1", "outer-done@1"}},
      {"no wait", [](Waiter& x) { return x.NoWait(); }, 1, {"ran@1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World fresh;
    GameObject* o = fresh.CreateGameObject("W");
    auto* x = o->AddComponent<Waiter>();
    fresh.RunFrame(input, 1.0 / 30.0);  // frame 0; the routine starts between frames 0 and 1
    x->StartRoutine(c.make(*x));
    for (int i = 0; i < c.framesToRun; ++i) fresh.RunFrame(input, 1.0 / 30.0);
    Strings steps;
    for (auto& s : x->log)
      if (s.rfind("update", 0) != 0) steps.push_back(s);
    EXPECT_EQ(steps, c.expected);
  }
}

// The same waits begun inside Update of frame 1: a frame-phase wait is for the next frame even
// when it is already due (zero seconds, a condition that holds), and the fixed step is frame 2's.
TEST_F(Routines, EachWaitBegunInUpdateWakesOnItsFrame) {
  struct Case {
    const char* name;
    std::function<Routine(Waiter&)> make;
    int framesToRun;
    Strings expected;
  };
  const Case cases[] = {
      {"next frame", [](Waiter& x) { return x.Frames(); }, 4, {"start@1", "next@2", "next@3"}},
      {"seconds", [](Waiter& x) { return x.Seconds(0.5f); }, 20, {"start@1", "woke@16"}},
      {"zero seconds", [](Waiter& x) { return x.Seconds(0.0f); }, 4, {"start@1", "woke@2"}},
      {"realtime", [](Waiter& x) { return x.Realtime(0.1f); }, 10, {"start@1", "woke@4"}},
      {"until, already true",
       [](Waiter& x) {
         x.flag = true;
         return x.Until();
       },
       4,
       {"until@2"}},
      {"end of frame", [](Waiter& x) { return x.EndFrame(); }, 3, {"end@1"}},
      {"fixed step", [](Waiter& x) { return x.Fixed(); }, 3, {"fixed@2"}},
      {"nested", [](Waiter& x) { return x.Outer(); }, 4, {"outer@1", "inner@1", "inner-done@2", "outer-done@2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World fresh;
    GameObject* o = fresh.CreateGameObject("W");
    auto* x = o->AddComponent<Waiter>();
    x->startInUpdate = c.make;
    for (int i = 0; i < c.framesToRun; ++i) fresh.RunFrame(input, 1.0 / 30.0);
    Strings steps;
    for (auto& s : x->log)
      if (s.rfind("update", 0) != 0) steps.push_back(s);
    EXPECT_EQ(steps, c.expected);
  }
}

TEST_F(Routines, WaitUntilAndAsyncOperationWakeInTheFrameTheyHold) {
  w->StartRoutine(w->Until());
  Frame(3);
  EXPECT_TRUE(Steps().empty());
  w->flag = true;
  Frame();
  EXPECT_EQ(Steps(), (Strings{"until@3"}));

  auto op = std::make_shared<FakeOp>();
  bool woke = false;
  struct Holder : Component {
    LB_COMPONENT(Holder)
  public:
    Routine Wait(std::shared_ptr<FakeOp> op, bool* woke) {
      co_await std::static_pointer_cast<AsyncOperation>(op);
      *woke = true;
    }
  };
  auto* h = object->AddComponent<Holder>();
  h->StartRoutine(h->Wait(op, &woke));
  Frame(2);
  EXPECT_FALSE(woke);
  op->done = true;
  Frame();
  EXPECT_TRUE(woke);
}

TEST_F(Routines, AwaitingAHandleWaitsForThatRoutine) {
  RoutineHandle inner = w->StartRoutine(w->Frames());
  struct Joiner : Component {
    LB_COMPONENT(Joiner)
  public:
    int joinedAt = -1;
    Routine Join(RoutineHandle h) {
      co_await h;
      joinedAt = int(Time().frameCount);
    }
  };
  auto* j = object->AddComponent<Joiner>();
  j->StartRoutine(j->Join(inner));
  Frame(3);
  EXPECT_FALSE(inner.IsRunning());
  EXPECT_EQ(j->joinedAt, 1);
}

TEST_F(Routines, EndWhenTheObjectIsDeactivatedOrDestroyedOrStopped) {
  RoutineHandle h = w->StartRoutine(w->Forever());
  Frame(2);
  EXPECT_EQ(Steps().size(), 3u);
  object->SetActive(false);
  EXPECT_FALSE(h.IsRunning());
  Frame(2);
  object->SetActive(true);
  Frame(2);
  EXPECT_EQ(Steps().size(), 3u);  // reactivation does not bring it back

  h = w->StartRoutine(w->Forever());
  w->StopRoutine(h);
  EXPECT_FALSE(h.IsRunning());
  w->StopRoutine(h);  // stopping twice is harmless

  h = w->StartRoutine(w->Forever());
  world.Destroy(object);
  Frame(3);
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(Routines, ARoutineThatDestroysItsOwnObjectEndsAtItsNextWait) {
  struct SelfDestroyer : Component {
    LB_COMPONENT(SelfDestroyer)
  public:
    int* after = nullptr;
    Routine Go() {
      int* count = after;  // a local copy: the component is gone after the next line
      co_await NextFrame{};
      DestroyImmediate(gameObject());
      ++*count;
      co_await NextFrame{};
      ++*count;
    }
  };
  int after = 0;
  GameObject* o = world.CreateGameObject("S");
  auto* s = o->AddComponent<SelfDestroyer>();
  s->after = &after;
  RoutineHandle h = s->StartRoutine(s->Go());
  Frame(3);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(Routines, StartingOnAnInactiveObjectDoesNothing) {
  object->SetActive(false);
  RoutineHandle h = w->StartRoutine(w->Frames());
  EXPECT_FALSE(h);
  EXPECT_TRUE(w->log.empty());
}

}  // namespace
