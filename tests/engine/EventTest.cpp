// Class-wide events: order, snapshot semantics while raising, member unsubscription, and
// receivers destroyed since they subscribed.
#include "TestComponents.h"

#include "platform/Event.h"

using namespace lb;
using namespace lbtest;

namespace {

// Shared by the tests in this file, so a subscription left behind by one would reach the next; the
// fixture's TearDown() replaces the event to prevent that.
Event<int> Changed;
Event<> NeverEmptyEvent{Event<>::NeverEmpty};

struct Listener {
  std::vector<std::string>* out;
  std::string name;
  Listener* addDuringRaise = nullptr;
  Listener* removeDuringRaise = nullptr;
  void On(int v) {
    out->push_back(name + std::to_string(v));
    if (addDuringRaise) Changed.Subscribe(addDuringRaise, &Listener::On);
    if (removeDuringRaise) Changed.Unsubscribe(removeDuringRaise, &Listener::On);
  }
  void Other(int v) { out->push_back(name + "other" + std::to_string(v)); }
};

class ListeningComponent : public Component {
  LB_COMPONENT(ListeningComponent)
public:
  // Must be set before a raise reaches the component. OnEnable subscribes inside AddComponent, so
  // the test assigns this pointer before its first Raise().
  int* calls = nullptr;
  void OnEnable() override { Changed.Subscribe(this, &ListeningComponent::On); }
  void OnDisable() override { Changed.Unsubscribe(this, &ListeningComponent::On); }
  void On(int) { ++*calls; }
};

class Events : public WorldTest {
protected:
  // Listeners live on the test's stack and are gone by the next test; a fresh event drops the
  // pointers to them.
  void TearDown() override { Changed = Event<int>(); }
};

TEST_F(Events, RaiseCallsSubscribersInOrderOnASnapshot) {
  std::vector<std::string> out;
  Listener c{&out, "c"};
  Listener b{&out, "b"};
  Listener a{&out, "a", &c, &b};  // a adds c and removes b during the raise
  Changed.Subscribe(&a, &Listener::On);
  Changed.Subscribe(&b, &Listener::On);
  Changed.Raise(1);
  // b was in the list when the raise began; c was not.
  EXPECT_EQ(out, (std::vector<std::string>{"a1", "b1"}));
  out.clear();
  // Without this the second raise would subscribe c once more and c would be listed twice.
  a.addDuringRaise = a.removeDuringRaise = nullptr;
  Changed.Raise(2);
  EXPECT_EQ(out, (std::vector<std::string>{"a2", "c2"}));
}

TEST_F(Events, UnsubscribeNeedsTheSameMemberAndReceiver) {
  std::vector<std::string> out;
  Listener a{&out, "a"};
  Listener b{&out, "b"};
  Changed.Subscribe(&a, &Listener::On);
  Changed.Subscribe(&a, &Listener::Other);
  Changed.Unsubscribe(&b, &Listener::On);     // other receiver: no effect
  Changed.Unsubscribe(&a, &Listener::Other);  // same receiver, this member only
  Changed.Raise(3);
  EXPECT_EQ(out, (std::vector<std::string>{"a3"}));
  Changed.Unsubscribe(&a, &Listener::On);
  EXPECT_FALSE(Changed.HasSubscribers());
  // This event reports a subscriber although none was added, and raising it with an empty list
  // must still work.
  EXPECT_TRUE(NeverEmptyEvent.HasSubscribers());
  NeverEmptyEvent.Raise();
}

TEST_F(Events, ComponentsFollowTheirEnableStateAndDestroyedOnesAreSkipped) {
  int calls = 0;
  GameObject* o = world.CreateGameObject("L");
  auto* l = o->AddComponent<ListeningComponent>();
  l->calls = &calls;
  Changed.Raise(1);
  o->SetActive(false);
  Changed.Raise(2);
  o->SetActive(true);
  Changed.Raise(3);
  EXPECT_EQ(calls, 2);
  // One entry after off and on again: OnDisable removed the old subscription, so enabling did not
  // stack a second one.
  EXPECT_EQ(Changed.SubscriberCount(), 1u);
  world.DestroyImmediate(o);
  EXPECT_FALSE(Changed.HasSubscribers());
}

}  // namespace
