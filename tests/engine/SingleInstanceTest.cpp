// The newest-instance rule where the older instance sits on the newest one's own object, on an
// object above it, or elsewhere: one instance is left, and the newest one's object lives on.
#include "TestComponents.h"

#include "platform/SingleInstance.h"

using namespace lb;
using namespace lbtest;

namespace {

class Newest : public Component {
  LB_COMPONENT(Newest)
public:
  static Ref<Newest> instance;
  int starts = 0;
  void Awake() override { TakeNewestInstance(instance, this); }
  void Start() override { ++starts; }
  void OnDestroy() override { ReleaseInstance(instance, this); }
};
Ref<Newest> Newest::instance;

enum class Older { SameObject, Parent, Sibling };

struct NewestCase {
  const char* name;
  Older older;
  bool olderObjectStays;  // the older one's object is kept (it carries the newest)
};

void PrintTo(const NewestCase& c, std::ostream* os) { *os << c.name; }

class NewestInstance : public WorldTest, public ::testing::WithParamInterface<NewestCase> {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    ComponentRegistry::Global().Add<Newest>();
    Newest::instance = nullptr;
  }
};

TEST_P(NewestInstance, LeavesOneInstanceAndNeverFreesTheObjectItRunsOn) {
  const NewestCase& c = GetParam();
  const char* objects =
      c.older == Older::SameObject
          ? R"([{"name": "M", "components": [{"type": "Newest"}, {"type": "Newest"}, {"type": "Recorder"}]}])"
      : c.older == Older::Parent ? R"([{"name": "M", "components": [{"type": "Newest"}],
                                   "children": [{"name": "Child", "components": [{"type": "Newest"}]}]}])"
                                 : R"([{"name": "M", "components": [{"type": "Newest"}]},
                                  {"name": "Other", "components": [{"type": "Newest"}]}])";
  ASSERT_TRUE(world.LoadSceneData("S", {{"objects", nlohmann::json::parse(objects)}}));
  Newest* newest = Newest::instance.Get();
  ASSERT_NE(newest, nullptr);
  Ref<GameObject> olderObject(world.Find("M"));
  Frame(2);
  EXPECT_EQ(Newest::instance.Get(), newest);
  EXPECT_EQ(world.FindObjectsOfType<Newest>(true).size(), 1u);
  EXPECT_EQ(bool(olderObject), c.olderObjectStays);
  // The older one took no part once replaced: only the newest started.
  EXPECT_EQ(newest->starts, 1);
  if (c.older == Older::SameObject) {
    // The component after the two on that object still woke and runs.
    const auto journal = Take();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "M.Awake"), journal.end());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "M.Update"), journal.end());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NewestInstance,
                         ::testing::Values(NewestCase{"SameObject", Older::SameObject, true},
                                           NewestCase{"OnTheParent", Older::Parent, true},
                                           NewestCase{"OnAnotherObject", Older::Sibling, false}),
                         [](const ::testing::TestParamInfo<NewestCase>& test) { return std::string(test.param.name); });

}  // namespace
