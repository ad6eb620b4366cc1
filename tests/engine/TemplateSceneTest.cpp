// Templates, cloning with inner references remapped, scene loading by name at the end of the
// frame, objects kept across loads, fields and operations by name.
#include "TestComponents.h"

#include "platform/Interface.h"
#include "platform/Presentation.h"

#include <filesystem>
#include <fstream>

using namespace lb;
using namespace lbtest;

namespace {

class Templates : public WorldTest {};

nlohmann::json RigTemplate() {
  // Root's Recorder points at its own child and at the child's Recorder; the child points at
  // an object outside the template (filled in after loading).
  return {{"name", "Rig"},
          {"components", {{{"type", "Recorder"}, {"value", 7}, {"other", {{"ref", "Rig/Arm"}}}, {"peer", {{"ref", "Rig/Arm"}}}}}},
          {"children", {{{"name", "Arm"}, {"position", {1, 2, 3}}, {"components", {{{"type", "Recorder"}, {"value", 8}}}}}}}};
}

TEST_F(Templates, ClonesRemapInnerReferencesAndKeepOuterOnes) {
  GameObject* tpl = world.AddTemplate("rig", RigTemplate());
  ASSERT_NE(tpl, nullptr);
  GameObject* outside = world.CreateGameObject("Outside");
  tpl->transform()->GetChild(0)->gameObject()->GetComponent<Recorder>()->other = outside;
  EXPECT_TRUE(Take().empty());  // a master copy never wakes

  GameObject* a = world.Instantiate(tpl);
  GameObject* b = world.Instantiate(tpl, glm::vec3(10, 0, 0), glm::quat(1, 0, 0, 0));
  for (GameObject* clone : {a, b}) {
    auto* root = clone->GetComponent<Recorder>();
    GameObject* arm = clone->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(root->value, 7);
    EXPECT_EQ(root->other.Get(), arm);
    EXPECT_EQ(root->peer.Get(), arm->GetComponent<Recorder>());
    EXPECT_EQ(arm->GetComponent<Recorder>()->other.Get(), outside);
    EXPECT_EQ(arm->transform()->localPosition(), glm::vec3(1, 2, 3));
  }
  EXPECT_NE(a->transform()->GetChild(0), b->transform()->GetChild(0));
  EXPECT_EQ(b->transform()->GetChild(0)->position(), glm::vec3(11, 2, 3));
  EXPECT_EQ(Take(), (std::vector<std::string>{"Rig.Awake", "Rig.OnEnable", "Arm.Awake", "Arm.OnEnable", "Rig.Awake",
                                              "Rig.OnEnable", "Arm.Awake", "Arm.OnEnable"}));
}

TEST_F(Templates, CloningALiveObjectGivesAnIndependentCopy) {
  GameObject* tpl = world.AddTemplate("rig", RigTemplate());
  GameObject* a = world.Instantiate(tpl);
  a->GetComponent<Recorder>()->value = 99;
  GameObject* copy = world.Instantiate(a);
  EXPECT_EQ(copy->GetComponent<Recorder>()->value, 99);
  EXPECT_EQ(copy->GetComponent<Recorder>()->other.Get(), copy->transform()->GetChild(0)->gameObject());
  world.DestroyImmediate(a);
  EXPECT_TRUE(copy->GetComponent<Recorder>()->other);
}

TEST_F(Templates, AReferenceToATemplateItselfStaysOnTheTemplateInEveryCopy) {
  // A segment that spawns its successor from its own template: copies of copies must still
  // copy the template, not the copy they came from with everything it has grown since.
  GameObject* tpl = world.AddTemplate("rig", RigTemplate());
  ASSERT_NE(tpl, nullptr);
  tpl->GetComponent<Recorder>()->other = tpl;
  tpl->transform()->GetChild(0)->gameObject()->GetComponent<Recorder>()->peer = tpl->GetComponent<Recorder>();
  GameObject* first = world.Instantiate(tpl);
  world.CreateGameObject("Grown", first->transform());
  GameObject* second = world.Instantiate(first->GetComponent<Recorder>()->other.Get());
  for (GameObject* copy : {first, second}) {
    EXPECT_EQ(copy->GetComponent<Recorder>()->other.Get(), tpl);
    EXPECT_EQ(copy->transform()->GetChild(0)->gameObject()->GetComponent<Recorder>()->peer.Get(),
              tpl->GetComponent<Recorder>());
  }
  EXPECT_EQ(second->transform()->childCount(), 1);
  // A live object copied is still copied with its own references remapped.
  GameObject* ofFirst = world.Instantiate(first);
  EXPECT_EQ(ofFirst->transform()->childCount(), 2);
  EXPECT_EQ(ofFirst->GetComponent<Recorder>()->other.Get(), tpl);
}

TEST_F(Templates, APathToATemplatesOwnRootReachesEveryCopyWhileTheTemplateByNameStays) {
  // A dialog whose close button acts on the dialog itself, and which names its own template
  // (as a segment names its successor): the button must act on the copy it sits in, or it
  // acts on the master, which never wakes.
  RegisterEngineComponents();
  GameObject* tpl = world.AddTemplate(
      "dialog", nlohmann::json::parse(R"({"name":"Dialog",
        "components":[{"type":"Recorder","other":{"template":"dialog"},"peer":{"ref":"Dialog"}}],
        "children":[{"name":"Close","components":[{"type":"Recorder","other":{"ref":"Dialog"}},
          {"type":"Button","onClick":[{"target":{"ref":"Dialog"},"component":"Recorder","method":"Poke"}]}]}]})"));
  ASSERT_NE(tpl, nullptr);
  ASSERT_TRUE(world.LoadSceneData("S", nlohmann::json::parse(R"({"objects":[{"instance":"dialog","name":"Placed"}]})")));
  GameObject* placed = world.Find("Placed");
  GameObject* first = world.Instantiate(tpl);
  GameObject* ofCopy = world.Instantiate(first);
  for (GameObject* copy : {placed, first, ofCopy}) {
    SCOPED_TRACE(copy->name());
    auto* root = copy->GetComponent<Recorder>();
    GameObject* close = copy->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(root->other.Get(), tpl);
    EXPECT_EQ(root->peer.Get(), root);
    EXPECT_EQ(close->GetComponent<Recorder>()->other.Get(), copy);
    ASSERT_EQ(close->GetComponent<Button>()->onClick.size(), 1u);
    EXPECT_EQ(close->GetComponent<Button>()->onClick[0].target.Get(), copy);
  }
  // The mark goes with the path, not with the object: pointed at the template in code, a
  // reference names the template again.
  first->GetComponent<Recorder>()->peer = tpl->GetComponent<Recorder>();
  EXPECT_EQ(world.Instantiate(first)->GetComponent<Recorder>()->peer.Get(), tpl->GetComponent<Recorder>());
}

TEST_F(Templates, OperationsByNameTakeAnArgumentFromData) {
  GameObject* o = world.CreateGameObject("O");
  auto* r = o->AddComponent<Recorder>();
  const MethodInfo* m = r->Type().Method("SetValue");
  ASSERT_NE(m, nullptr);
  m->call(*r, 42);
  EXPECT_EQ(r->value, 42);
  m->call(*r, "not a number");  // a wrong argument falls back to the default
  EXPECT_EQ(r->value, 0);
  EXPECT_EQ(r->Type().Method("Missing"), nullptr);
}

TEST_F(Templates, BadDataIsReportedAndSkipped) {
  nlohmann::json comps = nlohmann::json::array();
  comps.push_back({{"type", "NoSuchType"}});
  comps.push_back({{"type", "Recorder"}, {"value", "seven"}, {"bogus", 1}});
  nlohmann::json a0 = {{"name", "A"}, {"components", comps}};
  nlohmann::json scene = {{"objects", nlohmann::json::array({a0})}};
  ASSERT_TRUE(world.LoadSceneData("S", scene));
  GameObject* a = world.Find("A");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(a->GetComponent<Recorder>()->value, 0);
  EXPECT_FALSE(world.LoadSceneData("T", {{"nothing", 1}}));
  EXPECT_NE(world.Find("A"), nullptr);  // a failed load keeps what is there
}

class Scenes : public WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    dir = std::filesystem::temp_directory_path() / ("lb-scenes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "templates");
    Write("scenes/One.json", nlohmann::json::parse(R"({"objects": [
      {"name": "Keeper", "components": [{"type": "Recorder"}]},
      {"name": "Plain", "components": [{"type": "Recorder"}]}]})"));
    Write("scenes/Two.json", nlohmann::json::parse(R"({"objects": [
      {"instance": "rig", "name": "RigInScene", "position": [0, 5, 0]}]})"));
    Write("templates/rig.json", RigTemplate());
    WorldConfig cfg;
    cfg.assetRoots = {dir};
    w = std::make_unique<World>(cfg);
  }
  void TearDown() override {
    w.reset();
    std::filesystem::remove_all(dir);
  }
  void Write(const std::string& rel, const nlohmann::json& j) { std::ofstream(dir / rel) << j.dump(2); }
  std::filesystem::path dir;
  std::unique_ptr<World> w;
};

TEST_F(Scenes, LoadHappensAtTheEndOfTheFrameAndKeptObjectsSurvive) {
  ASSERT_TRUE(w->LoadSceneNow("One"));
  GameObject* keeper = w->Find("Keeper");
  w->DontDestroyOnLoad(keeper);
  Ref<GameObject> plain(w->Find("Plain"));
  std::string loaded;
  w->hooks().sceneLoaded = [&](const std::string& n) { loaded = n; };
  w->LoadScene("Two");
  EXPECT_TRUE(plain);
  w->RunFrame(input, 1.0 / 30.0);
  EXPECT_FALSE(plain);
  EXPECT_EQ(loaded, "Two");
  EXPECT_EQ(w->activeSceneName(), "Two");
  EXPECT_EQ(w->Find("Keeper"), keeper);
  GameObject* rig = w->Find("RigInScene");
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->transform()->position(), glm::vec3(0, 5, 0));
  EXPECT_EQ(rig->GetComponent<Recorder>()->other.Get(), w->Find("RigInScene/Arm"));
}

TEST_F(Scenes, MissingSceneOrTemplateIsALogLineNotACrash) {
  EXPECT_FALSE(w->LoadSceneNow("Nowhere"));
  EXPECT_EQ(w->Template("nothing"), nullptr);
  EXPECT_FALSE(w->FindAsset("../etc/passwd"));
  EXPECT_FALSE(w->FindAsset("/etc/passwd"));
}

}  // namespace
