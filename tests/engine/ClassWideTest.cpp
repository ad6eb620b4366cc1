// Parking the class-wide state while a second world runs in the process (a watched run): the
// first world's Instance and event subscribers are out of the second world's sight, the second
// one's manager stays (it is not taken for a later copy), and Unpark gives the first world
// back exactly as it was, with nothing of the second left.
#include "TestComponents.h"

#include "platform/ClassWide.h"
#include "platform/SingleInstance.h"

using namespace lb;
using namespace lbtest;

namespace {

class Keeper : public Component {
  LB_COMPONENT(Keeper)
public:
  static Ref<Keeper> instance;
  static Event<int> Told;
  int heard = 0;
  void Awake() override { KeepFirstInstance(instance, this); }
  void OnEnable() override { Told.Subscribe(this, &Keeper::Hear); }
  void OnDisable() override { Told.Unsubscribe(this, &Keeper::Hear); }
  void OnDestroy() override { ReleaseInstance(instance, this); }
  void Hear(int n) { heard += n; }
};
Ref<Keeper> Keeper::instance;
Event<int> Keeper::Told;

const char* kScene = R"([{"name": "K", "components": [{"type": "Keeper"}]}])";

class ClassWide : public WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    ComponentRegistry::Global().Add<Keeper>();
    Keeper::instance = nullptr;
  }
};

TEST_F(ClassWide, ASecondWorldRunsOnItsOwnAndTheFirstComesBackAsItWas) {
  ASSERT_TRUE(world.LoadSceneData("S", {{"objects", nlohmann::json::parse(kScene)}}));
  Keeper* first = Keeper::instance.Get();
  ASSERT_NE(first, nullptr);

  ParkedClassWide parked = ParkClassWide();
  EXPECT_EQ(Keeper::instance.Get(), nullptr);
  EXPECT_FALSE(Keeper::Told.HasSubscribers());
  {
    World second;
    ASSERT_TRUE(second.LoadSceneData("S", {{"objects", nlohmann::json::parse(kScene)}}));
    Keeper* other = Keeper::instance.Get();
    ASSERT_NE(other, nullptr) << "the second world's manager was taken for a copy of the first's";
    EXPECT_NE(other, first);
    Keeper::Told.Raise(5);
    EXPECT_EQ(other->heard, 5);
    EXPECT_EQ(first->heard, 0) << "the second world's event reached the first world";
  }
  UnparkClassWide(parked);
  EXPECT_EQ(Keeper::instance.Get(), first);
  ASSERT_EQ(Keeper::Told.SubscriberCount(), 1u);
  Keeper::Told.Raise(2);
  EXPECT_EQ(first->heard, 2);
}

TEST(ClassWideEvents, AnEventMadeWhileParkedIsEmptiedAtUnpark) {
  ParkedClassWide parked = ParkClassWide();
  Event<> made;
  made.Subscribe(+[] {});
  UnparkClassWide(parked);
  EXPECT_FALSE(made.HasSubscribers());
}

}  // namespace
