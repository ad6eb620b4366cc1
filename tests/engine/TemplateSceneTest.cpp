// Templates, cloning with inner references remapped, scene loading by name at the end of the
// frame, objects kept across loads, fields and operations by name.
#include "TestComponents.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include "platform/Interface.h"
#include "platform/Presentation.h"

#include <filesystem>
#include <fstream>

using namespace lb;
using namespace lbtest;

namespace {

// Checks how scene and template data become objects: a template is a master copy that never wakes,
// cloning it gives live objects, and a scene may place such clones among its own objects. Data
// enters the world as JSON values, as text or as files under an asset root, and the tests then
// look at references, positions and log lines. Recorder components write their lifecycle calls to
// a shared journal; Take() returns and empties it, so a test takes it before the step it wants to
// judge. Tests on this fixture mostly use the world from WorldTest, while those that need files
// build a World over a temporary folder.
class Templates : public WorldTest {};

// Paths in "ref" start at the template's own root name, so "Rig/Arm" is the child. The same path
// serves both fields: "other" takes the object itself and "peer" takes the Recorder found on it.
nlohmann::json RigTemplate() {
  // Root's Recorder points at its own child and at the child's Recorder; the child points at
  // an object outside the template (filled in after loading).
  return {{"name", "Rig"},
          {"components",
           {{{"type", "Recorder"}, {"value", 7}, {"other", {{"ref", "Rig/Arm"}}}, {"peer", {{"ref", "Rig/Arm"}}}}}},
          {"children",
           {{{"name", "Arm"}, {"position", {1, 2, 3}}, {"components", {{{"type", "Recorder"}, {"value", 8}}}}}}}};
}

// Three kinds of reference are followed through a clone: to an object inside the template, to a
// component inside it, and to an object outside it. The first two must move to the clone's own
// parts and the third must stay.
TEST_F(Templates, ClonesRemapInnerReferencesAndKeepOuterOnes) {
  GameObject* tpl = world.AddTemplate("rig", RigTemplate());
  ASSERT_NE(tpl, nullptr);
  GameObject* outside = world.CreateGameObject("Outside");
  // Set on the master before cloning, so that both clones inherit a reference that leads out of
  // the template.
  tpl->transform()->GetChild(0)->gameObject()->GetComponent<Recorder>()->other = outside;
  EXPECT_TRUE(Take().empty());  // a master copy never wakes

  GameObject* a = world.Instantiate(tpl);
  // The quaternion's first argument is w, so (1, 0, 0, 0) is no rotation and the clone is only
  // moved.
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
  // The arm keeps its local (1, 2, 3) under a root at (10, 0, 0), which puts it at (11, 2, 3) in
  // the world.
  EXPECT_EQ(b->transform()->GetChild(0)->position(), glm::vec3(11, 2, 3));
  // Waking happens inside Instantiate, as no frame has run here. Each object gets Awake and then
  // OnEnable before its child gets either, and the first clone is finished before the second
  // begins.
  EXPECT_EQ(Take(), (std::vector<std::string>{"Rig.Awake", "Rig.OnEnable", "Arm.Awake", "Arm.OnEnable", "Rig.Awake",
                                              "Rig.OnEnable", "Arm.Awake", "Arm.OnEnable"}));
}

// The source here is a live clone rather than a master, so the copy must carry state changed at
// run time (99 in place of the template's 7) as well as references to its own child.
TEST_F(Templates, CloningALiveObjectGivesAnIndependentCopy) {
  GameObject* tpl = world.AddTemplate("rig", RigTemplate());
  GameObject* a = world.Instantiate(tpl);
  a->GetComponent<Recorder>()->value = 99;
  GameObject* copy = world.Instantiate(a);
  EXPECT_EQ(copy->GetComponent<Recorder>()->value, 99);
  EXPECT_EQ(copy->GetComponent<Recorder>()->other.Get(), copy->transform()->GetChild(0)->gameObject());
  // With the original gone, a reference that still led into it would have become empty; the copy's
  // reference holds because it names the copy's own arm.
  world.DestroyImmediate(a);
  EXPECT_TRUE(copy->GetComponent<Recorder>()->other);
}

TEST_F(Templates, AReferenceToATemplateItselfStaysOnTheTemplateInEveryCopy) {
  // A segment that spawns its successor from its own template: copies of copies must still
  // copy the template, not the copy they came from with everything it has grown since.
  GameObject* tpl = world.AddTemplate("rig", RigTemplate());
  ASSERT_NE(tpl, nullptr);
  // Both references are assigned in code and name the template's root or a component on it. By
  // position alone they look like inner references, yet they must not be remapped when the
  // template is cloned.
  tpl->GetComponent<Recorder>()->other = tpl;
  tpl->transform()->GetChild(0)->gameObject()->GetComponent<Recorder>()->peer = tpl->GetComponent<Recorder>();
  GameObject* first = world.Instantiate(tpl);
  // The extra child marks the first copy: its child count is now 2 while the template's is still
  // 1, so the counts below tell which of the two a later copy was made from.
  world.CreateGameObject("Grown", first->transform());
  // Spawns through the field, as a segment would. Had the field been remapped to the first copy,
  // the second would come out with "Grown" in it and have two children.
  GameObject* second = world.Instantiate(first->GetComponent<Recorder>()->other.Get());
  for (GameObject* copy : {first, second}) {
    EXPECT_EQ(copy->GetComponent<Recorder>()->other.Get(), tpl);
    EXPECT_EQ(copy->transform()->GetChild(0)->gameObject()->GetComponent<Recorder>()->peer.Get(),
              tpl->GetComponent<Recorder>());
  }
  EXPECT_EQ(second->transform()->childCount(), 1);
  // A live object copied is still copied with its own references remapped.
  GameObject* ofFirst = world.Instantiate(first);
  // Arm and Grown are both copied because the source is the live object, while its reference to
  // the template is kept as it is.
  EXPECT_EQ(ofFirst->transform()->childCount(), 2);
  EXPECT_EQ(ofFirst->GetComponent<Recorder>()->other.Get(), tpl);
}

// The template's root can be reached in two ways, and they clone differently. {"template":
// "dialog"} names the master and stays on it, whereas {"ref": "Dialog"} means the root of
// whichever copy holds the field.
TEST_F(Templates, APathToATemplatesOwnRootReachesEveryCopyWhileTheTemplateByNameStays) {
  // A dialog whose close button acts on the dialog itself, and which names its own template
  // (as a segment names its successor): the button must act on the copy it sits in, or it
  // acts on the master, which never wakes.
  RegisterEngineComponents();
  // The path appears in three places that must each be remapped: a component reference on the
  // root, an object reference on the child, and the target inside the button's onClick list.
  GameObject* tpl = world.AddTemplate("dialog", nlohmann::json::parse(R"({"name":"Dialog",
        "components":[{"type":"Recorder","other":{"template":"dialog"},"peer":{"ref":"Dialog"}}],
        "children":[{"name":"Close","components":[{"type":"Recorder","other":{"ref":"Dialog"}},
          {"type":"Button","onClick":[{"target":{"ref":"Dialog"},"component":"Recorder","method":"Poke"}]}]}]})"));
  ASSERT_NE(tpl, nullptr);
  // The scene renames its instance to "Placed", so the path "Dialog" matches no object name there;
  // the reference has to follow the template's structure and not the name.
  ASSERT_TRUE(
      world.LoadSceneData("S", nlohmann::json::parse(R"({"objects":[{"instance":"dialog","name":"Placed"}]})")));
  GameObject* placed = world.Find("Placed");
  GameObject* first = world.Instantiate(tpl);
  // A copy of a copy shows that the difference between path and template name survives the first
  // clone.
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
  // The field now points at the same component that the path reached in the master, but because it
  // was assigned in code the next clone leaves it on the template.
  EXPECT_EQ(world.Instantiate(first)->GetComponent<Recorder>()->peer.Get(), tpl->GetComponent<Recorder>());
}

// Methods are looked up by name on the component's type and called with a JSON argument, as data
// such as a button's onClick does.
TEST_F(Templates, OperationsByNameTakeAnArgumentFromData) {
  GameObject* o = world.CreateGameObject("O");
  auto* r = o->AddComponent<Recorder>();
  const MethodInfo* m = r->Type().Method("SetValue");
  ASSERT_NE(m, nullptr);
  m->call(*r, 42);
  EXPECT_EQ(r->value, 42);
  // The value was 42, so reading 0 afterwards proves that the call still ran, with a default
  // argument, and was not skipped.
  m->call(*r, "not a number");  // a wrong argument falls back to the default
  EXPECT_EQ(r->value, 0);
  EXPECT_EQ(r->Type().Method("Missing"), nullptr);
}

// Draws the line between tolerated and fatal data: a field the component does not have is skipped
// with a warning, but an unknown component type or a missing "objects" array makes the load return
// false.
TEST_F(Templates, AnUnknownFieldIsAWarningButDamagedDataFailsTheLoadAndKeepsWhatIsThere) {
  test::LogCapture log;
  nlohmann::json a0 = {{"name", "A"}, {"components", {{{"type", "Recorder"}, {"value", 3}, {"bogus", 1}}}}};
  ASSERT_TRUE(world.LoadSceneData("S", {{"objects", nlohmann::json::array({a0})}}));
  // The scene was passed in memory under the name "S", and messages still name it as the file
  // scenes/S.json.
  EXPECT_TRUE(log.Contains("scenes/S.json: A: Recorder has no field 'bogus'"));
  EXPECT_EQ(log.Count(LogLevel::Error), 0);
  GameObject* a = world.Find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetComponent<Recorder>()->value, 3);

  nlohmann::json comps = nlohmann::json::array();
  comps.push_back({{"type", "NoSuchType"}});
  nlohmann::json b0 = {{"name", "B"}, {"components", comps}};
  EXPECT_FALSE(world.LoadSceneData("T", {{"objects", nlohmann::json::array({b0})}}));
  EXPECT_FALSE(world.LoadSceneData("U", {{"nothing", 1}}));
  // The same pointer is expected, not just an object of that name: the old scene must not be torn
  // down and rebuilt around a failed load.
  EXPECT_EQ(world.Find("A"), a);  // a failed load keeps what is there
  EXPECT_EQ(world.Find("B"), nullptr);
  EXPECT_EQ(world.activeSceneName(), "S");
}

// Gives each test a World of its own that reads two scenes and one template from real files, so
// loading by name goes through the asset lookup.
class Scenes : public WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    // The process id keeps test processes that run side by side from writing into, or removing,
    // each other's folder.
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
    // The world goes before the folder it reads its assets from.
    w.reset();
    std::filesystem::remove_all(dir);
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be read straight away.
  void Write(const std::string& rel, const nlohmann::json& j) { std::ofstream(dir / rel) << j.dump(2); }
  std::filesystem::path dir;
  std::unique_ptr<World> w;
};

// LoadSceneNow replaces the scene at once; LoadScene only asks for it, and the change comes during
// the next RunFrame. Code that calls LoadScene may therefore go on using its own objects until the
// frame ends.
TEST_F(Scenes, LoadHappensAtTheEndOfTheFrameAndKeptObjectsSurvive) {
  ASSERT_TRUE(w->LoadSceneNow("One"));
  GameObject* keeper = w->Find("Keeper");
  w->DontDestroyOnLoad(keeper);
  // A Ref turns false once its object is destroyed, which a raw pointer could not show.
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
  // The template's path "Rig/Arm" leads to the arm of this instance although the scene has renamed
  // the root to "RigInScene".
  EXPECT_EQ(rig->GetComponent<Recorder>()->other.Get(), w->Find("RigInScene/Arm"));
}

TEST_F(Scenes, MissingSceneOrTemplateIsALogLineNotACrash) {
  EXPECT_FALSE(w->LoadSceneNow("Nowhere"));
  EXPECT_EQ(w->Template("nothing"), nullptr);
  EXPECT_FALSE(w->FindAsset("../etc/passwd"));
  // Joining a folder with an absolute path in std::filesystem yields the absolute path alone, so a
  // plain join of asset root and name would leave the root.
  EXPECT_FALSE(w->FindAsset("/etc/passwd"));
}

// ---- Damaged scenes and templates: one error line naming file, object and problem ----

std::string NestedChildren(int depth) {
  // The text has depth + 1 nested objects, counting the leaf, and each parent adds two JSON
  // levels, its object and its array. Inside a scene, 110 gives 111 objects but only 2 + 220 + 1 =
  // 223 JSON levels, which passes the parser's limit of 256 and meets the object limit of 100. A
  // depth of 99 gives exactly 100 objects, which fit at the top of a scene but not under a parent.
  std::string s;
  for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
  s += R"({"name": "Leaf"})";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s;
}

// Scene and templates are held as raw text, not as JSON values, because some cases are not valid
// JSON at all.
struct DamagedCase {
  const char* name;
  std::string scene;                                           // scenes/Case.json
  std::vector<std::pair<std::string, std::string>> templates;  // templates/NAME.json
  std::string line;                                            // part of the one error line
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failure messages instead of the object's bytes.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

// WorldTest supplies the journal and the frame input; the World under test is built inside the
// test body, over that case's own files.
class DamagedData : public WorldTest, public ::testing::WithParamInterface<DamagedCase> {};

// Loads a good scene first, then the damaged one, and expects the good scene to be untouched: same
// object, same active name, no wake-up calls.
TEST_P(DamagedData, FailsTheLoadWithOneLineAndNothingOfItWakes) {
  const DamagedCase& c = GetParam();
  test::TempDir dir;
  std::filesystem::create_directories(dir / "scenes");
  std::filesystem::create_directories(dir / "templates");
  std::ofstream(dir / "scenes/Keep.json") << R"({"objects": [{"name": "Kept", "components": [{"type": "Recorder"}]}]})";
  std::ofstream(dir / "scenes/Case.json") << c.scene;
  for (const auto& [name, text] : c.templates) std::ofstream(dir / ("templates/" + name + ".json")) << text;
  WorldConfig cfg;
  cfg.assetRoots = {dir.Path()};
  World w(cfg);
  ASSERT_TRUE(w.LoadSceneNow("Keep"));
  GameObject* kept = w.Find("Kept");
  const std::size_t objects = w.ObjectCount();
  // Drops the entries that "Kept" wrote while loading, so that anything in the journal later comes
  // from the damaged load.
  Take();

  // Capturing starts only after the good load, so the single line expected below belongs to the
  // damaged one.
  test::LogCapture log;
  EXPECT_FALSE(w.LoadSceneNow("Case"));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.levels[0], LogLevel::Error);
  EXPECT_NE(log.lines[0].find(c.line), std::string::npos) << log.lines[0];
  EXPECT_EQ(w.Find("Kept"), kept);
  EXPECT_EQ(w.activeSceneName(), "Keep");
  // Templates that loaded stay; no object of the scene is left (the leak check of the asan
  // build sees any that were dropped) and none woke.
  EXPECT_GE(w.ObjectCount(), objects);
  // Must come before RunFrame, since "Kept" writes to the journal again as soon as a frame runs.
  EXPECT_TRUE(Take().empty());
  w.RunFrame(input, 1.0 / 30.0);
  EXPECT_EQ(w.Find("A"), nullptr);
}

// The template places an instance of itself as a child, so expanding it would never end. This is
// containment; templates that only name each other in a field are allowed, as a later test shows.
const std::string kLoop = R"({"name": "Loop", "children": [{"instance": "loop"}]})";

// Several values sit just past a limit. 4294967296 is 2 to the power 32 and would become layer 0
// if cut to 32 bits before the check; 1e39 is a valid double but above the largest float, about
// 3.4e38. For templates nested across files, 98 gives 99 objects, T1 makes 100 and A makes 101,
// one too many. When the fault lies in a template, the line names that file first and then adds a
// "needed by" part for each place that asked for it, outwards to the scene.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedData,
    ::testing::Values(
        DamagedCase{"NotJson", R"({"objects": [)", {}, "scenes/Case.json is not valid JSON"},
        DamagedCase{"NoObjects", R"({"object": []})", {}, "scenes/Case.json: no \"objects\" array"},
        DamagedCase{"WrongFieldType",
                    R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "value": "seven"}]}]})",
                    {},
                    "scenes/Case.json: A: Recorder.value: expected a number, got \"seven\""},
        DamagedCase{"NumberOutOfRange",
                    R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "value": 1e300}]}]})",
                    {},
                    "A: Recorder.value: expected a number in range"},
        DamagedCase{"PositionOutOfFloatRange",
                    R"({"objects": [{"name": "A", "position": [1e39, 0, 0]}]})",
                    {},
                    "scenes/Case.json: A: expected an array of numbers, got [1e+39,0,0]"},
        DamagedCase{"LayerOutOfRange",
                    R"({"objects": [{"name": "A", "layer": 4294967296}]})",
                    {},
                    "A: unknown layer 4294967296"},
        DamagedCase{"EnabledNotABoolean",
                    R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "enabled": 1}]}]})",
                    {},
                    "A: Recorder.enabled must be true or false"},
        DamagedCase{
            "RefToNothing",
            R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Recorder", "other": {"ref": "A/Gone"}}]}]}]})",
            {},
            "scenes/Case.json: A/B: Recorder.other: no object at path A/Gone"},
        DamagedCase{
            "RefToTheWrongKind",
            R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "peer": {"ref": "B"}}]}, {"name": "B"}]})",
            {},
            "A: Recorder.peer: {\"ref\": \"B\"}: it refers to an object with no Recorder"},
        DamagedCase{"RefOfTheWrongShape",
                    R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "other": 5}]}]})",
                    {},
                    "A: Recorder.other: expected {\"ref\": path}"},
        DamagedCase{"UnknownComponent",
                    R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                    {},
                    "A: unknown component type 'Nope'"},
        DamagedCase{"ComponentsNotAList",
                    R"({"objects": [{"name": "A", "components": {"type": "Recorder"}}]})",
                    {},
                    "A: components must be an array"},
        DamagedCase{"NameNotAString", R"({"objects": [{"name": ["A"]}]})", {}, "GameObject: name must be a string"},
        DamagedCase{"ChildrenNotAList",
                    R"({"objects": [{"name": "A", "children": {"name": "B"}}]})",
                    {},
                    "A: children must be an array"},
        DamagedCase{"ChildrenTooDeepForTheParser",
                    R"({"objects": [)" + NestedChildren(100000) + "]}",
                    {},
                    "scenes/Case.json is nested deeper than 256 levels"},
        DamagedCase{"ChildrenTooDeep",
                    R"({"objects": [)" + NestedChildren(110) + "]}",
                    {},
                    "objects are nested deeper than 100 levels"},
        DamagedCase{"TooDeepWhereATemplateIsFirstPlaced",
                    R"({"objects": [{"name": "A", "children": [{"instance": "deep"}]}]})",
                    {{"deep", NestedChildren(99)}},
                    "levels where this template is placed (needed by scenes/Case.json: A)"},
        DamagedCase{"TooDeepWhereATemplateIsPlacedAgain",
                    R"({"objects": [{"instance": "deep"}, {"name": "A", "children": [{"instance": "deep"}]}]})",
                    {{"deep", NestedChildren(99)}},
                    "scenes/Case.json: A: objects are nested deeper than 100 levels with template 'deep'"},
        DamagedCase{"TemplatesNestedAcrossFilesTooDeep",
                    R"({"objects": [{"name": "A", "children": [{"instance": "t1"}]}]})",
                    {{"t1", R"({"name": "T1", "children": [{"instance": "t2"}]})"}, {"t2", NestedChildren(98)}},
                    "where this template is placed (needed by templates/t1.json: T1) (needed by scenes/Case.json: A)"},
        DamagedCase{"TemplateContainsItself",
                    R"({"objects": [{"name": "A", "children": [{"instance": "loop"}]}]})",
                    {{"loop", kLoop}},
                    "templates/loop.json: Loop: template 'loop' contains itself (needed by scenes/Case.json: A)"},
        DamagedCase{"TemplatesContainEachOther",
                    R"({"objects": [{"instance": "a"}]})",
                    {{"a", R"({"name": "TA", "children": [{"instance": "b"}]})"},
                     {"b", R"({"name": "TB", "children": [{"instance": "a"}]})"}},
                    "templates/b.json: TB: templates 'a' > 'b' > 'a' contain each other"},
        DamagedCase{"InstanceOfAMissingTemplate",
                    R"({"objects": [{"name": "A", "children": [{"instance": "gone"}]}]})",
                    {},
                    "scenes/Case.json: A: no template 'gone' (no templates/gone.json in the assets folders)"},
        DamagedCase{
            "FieldNamesADamagedTemplate",
            R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "other": {"template": "bad"}}]}]})",
            {{"bad", R"({"name": "Bad", "components": [{"type": "Recorder", "value": [1]}]})"}},
            "templates/bad.json: Bad: Recorder.value: expected a number, got [1] (needed by scenes/Case.json: A: Recorder.other)"},
        DamagedCase{
            "TemplateOfTheWrongKind",
            R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "peer": {"template": "plain"}}]}]})",
            {{"plain", R"({"name": "Plain"})"}},
            "A: Recorder.peer: {\"template\": \"plain\"}: it refers to an object with no Recorder"}),
    [](const ::testing::TestParamInfo<DamagedCase>& test) { return std::string(test.param.name); });

// A field only refers to the other master and copies nothing, so a cycle of fields can be closed
// where a cycle of children cannot. Asking for "a" brings in "b" as well.
TEST_F(Templates, TemplatesThatNameEachOtherByFieldLoad) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "templates");
  std::ofstream(dir / "templates/a.json")
      << R"({"name": "A", "components": [{"type": "Recorder", "other": {"template": "b"}}]})";
  std::ofstream(dir / "templates/b.json")
      << R"({"name": "B", "components": [{"type": "Recorder", "other": {"template": "a"}}]})";
  WorldConfig cfg;
  cfg.assetRoots = {dir.Path()};
  World w(cfg);
  GameObject* a = w.Template("a");
  ASSERT_NE(a, nullptr);
  GameObject* b = a->GetComponent<Recorder>()->other.Get();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->name(), "B");
  // The way back must end at the very object returned for "a", not at a second master loaded from
  // the same file.
  EXPECT_EQ(b->GetComponent<Recorder>()->other.Get(), a);
}

// The text entry points take a name and a string and need no files, but must follow the same rules
// and report under the same file names as loading from disk.
TEST_F(Templates, FromTextAsTheFuzzerFeedsIt) {
  test::LogCapture log;
  EXPECT_NE(world.AddTemplateText("t", R"({"name": "T", "components": [{"type": "Recorder", "value": 2}]})"), nullptr);
  // The brackets are balanced, so the text is refused for its depth of 300 and not for its syntax.
  EXPECT_EQ(world.AddTemplateText("u", std::string(300, '[') + std::string(300, ']')), nullptr);
  EXPECT_TRUE(world.LoadSceneText("S", R"({"objects": [{"instance": "t", "name": "Copy"}]})"));
  ASSERT_NE(world.Find("Copy"), nullptr);
  EXPECT_EQ(world.Find("Copy")->GetComponent<Recorder>()->value, 2);
  EXPECT_FALSE(world.LoadSceneText("S2", "{\"objects\": [{\"name\": 5}]}"));
  // One error is for the deep template "u" and one for scene "S2", whose object name is a number;
  // the two good loads add none.
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  EXPECT_TRUE(log.Contains("templates/u.json is nested deeper than 256 levels"));
}

}  // namespace

// The fixture lives in the unnamed namespace above, whose names stay visible for the rest of this
// source file, so this test joins the same suite.
TEST_F(Templates, TheMarkOfAGeneratedFileIsIgnoredInScenesAndTemplates) {
  // The content tools mark what they write; the mark is for people and must not reach the game.
  test::LogCapture log;
  // A bare member without outer braces, so that it can be spliced in front of the real content of
  // both a template and a scene.
  const auto mark = R"("generated": {"tools/content/screens.py": "the whole file"})";
  ASSERT_NE(world.AddTemplateText("marked", std::string("{") + mark + R"(, "name": "Marked"})"), nullptr);
  ASSERT_TRUE(world.LoadSceneText("S", std::string("{") + mark + R"(, "objects": [{"instance": "marked"}]})"));
  EXPECT_NE(world.Find("Marked"), nullptr);
  // Warnings count too, because an unknown field on a component is reported as one; the mark must
  // not raise even that.
  EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
}
