// Timed routines: the frame on which each kind of wait wakes, nesting, the order of routines
// in one wait, and the end of a routine when its object is deactivated or destroyed or when it
// is stopped, from outside or from another routine in the middle of a pass.
#include "TestComponents.h"

#include <map>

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

/// Routines that wake over and over on one kind of wait and note their name each time.
class Looper : public Component {
  LB_COMPONENT(Looper)
public:
  // kAlternating: the next frame and zero seconds by turns, from one queue to another.
  enum Kind { kNextFrame, kSeconds, kRealtime, kUntil, kEndOfFrame, kFixedStep, kAlternating };
  std::vector<std::string> log;
  std::function<void(const std::string&)> onWake;
  Routine Loop(std::string name, Kind kind) {
    for (int turn = 0;; ++turn) {
      switch (kind) {
        case kAlternating:
          if (turn % 2) co_await WaitSeconds{0.0f};
          else co_await NextFrame{};
          break;
        case kNextFrame: co_await NextFrame{}; break;
        case kSeconds: co_await WaitSeconds{0.0f}; break;
        case kRealtime: co_await WaitRealtime{0.0f}; break;
        case kUntil: co_await WaitUntil{[] { return true; }}; break;
        case kEndOfFrame: co_await EndOfFrame{}; break;
        case kFixedStep: co_await NextFixedStep{}; break;
      }
      log.push_back(name + "@" + std::to_string(Time().frameCount));
      if (onWake) onWake(name);
    }
  }
  RoutineHandle self;
  Routine StopsInItsCondition() {
    co_await WaitUntil{[this] {
      StopRoutine(self);
      return true;
    }};
    log.push_back("woke");
  }
  Routine Once(std::string name, float seconds) {
    co_await WaitSeconds{seconds};
    log.push_back(name);
  }
  Routine StartsAnother() {
    for (;;) {
      co_await NextFrame{};
      log.push_back("A@" + std::to_string(Time().frameCount));
      if (Time().frameCount == 2) StartRoutine(Loop("B", kNextFrame));
    }
  }
};

/// Sets a flag when the routine frame holding it is destroyed.
struct Guard {
  bool* destroyed;
  ~Guard() { *destroyed = true; }
};

class RoutineStops : public WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    ComponentRegistry::Global().Add<Looper>();
    l = world.CreateGameObject("L")->AddComponent<Looper>();
  }
  Looper* l = nullptr;
};

// Stops from outside and from routines of the same wait in the middle of its pass: one that is
// still to come in the pass, and one that has already woken and waits again.
TEST_F(RoutineStops, AStopTakesOutThatRoutineAloneFromEachKindOfWait) {
  const std::pair<const char*, Looper::Kind> kinds[] = {
      {"next frame", Looper::kNextFrame},    {"seconds", Looper::kSeconds},
      {"realtime", Looper::kRealtime},       {"until", Looper::kUntil},
      {"end of frame", Looper::kEndOfFrame}, {"fixed step", Looper::kFixedStep},
      {"alternating", Looper::kAlternating},
  };
  for (auto [name, kind] : kinds) {
    SCOPED_TRACE(name);
    l->log.clear();
    l->onWake = nullptr;
    Frame();
    std::map<std::string, RoutineHandle> h;
    for (const char* n : {"A", "B", "C", "D"}) h[n] = l->StartRoutine(l->Loop(n, kind));
    Frame();
    std::vector<std::string> first;
    for (auto& s : l->log) first.push_back(s.substr(0, 1));
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(Strings(first.begin(), first.begin() + 4), (Strings{"A", "B", "C", "D"}));

    l->StopRoutine(h["B"]);
    l->log.clear();
    l->onWake = [&](const std::string& who) {
      if (who == "A") l->StopRoutine(h["D"]);
      if (who == "C") l->StopRoutine(h["A"]);
    };
    Frame(3);
    std::string woke;
    for (auto& s : l->log) woke += s.substr(0, 1);
    EXPECT_GE(woke.size(), 4u);
    EXPECT_EQ(woke, "A" + std::string(woke.size() - 1, 'C'));
    EXPECT_TRUE(h["C"].IsRunning());
    for (const char* n : {"A", "B", "D"}) EXPECT_FALSE(h[n].IsRunning()) << n;
    l->StopAllRoutines();
  }
}

TEST_F(RoutineStops, AStopAfterOthersHaveWokenFindsItsOwnWait) {
  // B wakes first and the others move up in their queue; stopping D must still find D.
  Frame();
  l->StartRoutine(l->Once("A", 0.5f));
  l->StartRoutine(l->Once("B", 0.1f));
  l->StartRoutine(l->Once("C", 0.5f));
  RoutineHandle d = l->StartRoutine(l->Once("D", 0.5f));
  RoutineHandle e = l->StartRoutine(l->Once("E", 0.5f));
  Frame(6);
  EXPECT_EQ(l->log, (Strings{"B"}));
  l->StopRoutine(d);
  Frame(15);
  EXPECT_EQ(l->log, (Strings{"B", "A", "C", "E"}));
  EXPECT_FALSE(e.IsRunning());
}

TEST_F(RoutineStops, AStoppedRoutineIsGoneAtOnceOrAtItsNextWaitWhenItStopsItself) {
  struct Holder : Component {
    LB_COMPONENT(Holder)
  public:
    bool destroyed = false, pastStop = false;
    RoutineHandle self;
    Routine Waits() {
      Guard g{&destroyed};
      for (;;) co_await NextFrame{};
    }
    Routine StopsItself() {
      Guard g{&destroyed};
      co_await NextFrame{};
      StopRoutine(self);
      pastStop = !self.IsRunning();  // it runs on to its next wait, no longer running
      co_await NextFrame{};
      pastStop = false;
    }
  };
  auto* h = world.CreateGameObject("H")->AddComponent<Holder>();
  RoutineHandle r = h->StartRoutine(h->Waits());
  Frame();
  h->StopRoutine(r);
  EXPECT_TRUE(h->destroyed);  // its locals went with the stop, while the component still exists

  h->destroyed = false;
  h->self = h->StartRoutine(h->StopsItself());
  Frame(3);
  EXPECT_TRUE(h->destroyed);
  EXPECT_TRUE(h->pastStop);
}

TEST_F(RoutineStops, ARoutineStoppedByItsOwnConditionDoesNotWake) {
  Frame();
  l->self = l->StartRoutine(l->StopsInItsCondition());
  RoutineHandle other = l->StartRoutine(l->Loop("O", Looper::kUntil));
  Frame(2);
  EXPECT_FALSE(l->self.IsRunning());
  EXPECT_EQ(l->log, (Strings{"O@1", "O@2"}));
  EXPECT_TRUE(other.IsRunning());
}

TEST_F(RoutineStops, AStoppedRoutineDoesNotResumeThoseWaitingForIt) {
  struct Joiner : Component {
    LB_COMPONENT(Joiner)
  public:
    bool joined = false;
    Routine Join(RoutineHandle h) {
      co_await h;
      joined = true;
    }
  };
  RoutineHandle target = l->StartRoutine(l->Loop("T", Looper::kNextFrame));
  auto* j = world.CreateGameObject("J")->AddComponent<Joiner>();
  RoutineHandle joiner = j->StartRoutine(j->Join(target));
  Frame();
  l->StopRoutine(target);
  Frame(3);
  EXPECT_FALSE(j->joined);
  EXPECT_TRUE(joiner.IsRunning());
  j->StopRoutine(joiner);
  EXPECT_FALSE(joiner.IsRunning());
}

// A routine started by another during a pass runs at once to its first wait; from then on it
// wakes in the order it began waiting, ahead of the one that started it.
TEST_F(RoutineStops, ARoutineStartedDuringAPassWaitsItsTurn) {
  Frame();  // frame 0
  l->StartRoutine(l->StartsAnother());
  Frame(4);
  EXPECT_EQ(l->log, (Strings{"A@1", "A@2", "B@3", "A@3", "B@4", "A@4"}));
}

}  // namespace
