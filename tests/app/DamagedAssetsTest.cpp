// The game started on damaged copies of its scene and templates (LANEBEAT_ASSETS points at a
// folder that holds only the damaged files; the rest comes from the real assets): each ends with
// exit code 1 and one error line naming the file, the object and the problem, never a crash.
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// What one run of the game leaves behind. `code` stays -1 when the process could not be started,
// which matches no exit code the tests expect.
struct GameRun {
  int code = -1;
  std::vector<std::string> errors;  // "[error]" lines on stderr
  std::string out;
};

// Runs the game to its end through the shell and blocks until then. The variable set in front of
// the command applies to that one process, so the test's own environment stays unchanged, and 2>&1
// puts the error lines into the same pipe as the normal output.
GameRun RunOn(const fs::path& assets, const fs::path& data, int seconds = 3) {
  const std::string cmd = "LANEBEAT_ASSETS=" + assets.string() + " " + LB_GAME_BINARY +
                          " --headless --autoplay --seconds " + std::to_string(seconds) + " --data-dir " +
                          data.string() + " 2>&1";
  GameRun r;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // The pipe has been read to its end first, so the game cannot block on a full one. Death by a
    // signal becomes 128 plus its number, as shells report it: a segmentation fault (11) gives
    // 139, which cannot pass for the expected exit code 1.
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("[error]", 0) == 0) r.errors.push_back(line);
  return r;
}

// Reads from the real assets, not the damaged folder. The last two arguments let a parse error
// throw, which fails the test at once, and accept comments in the JSON.
json ReadAsset(const std::string& rel) {
  std::ifstream in(fs::path(LB_ASSET_DIR) / rel);
  return json::parse(in, nullptr, true, true);
}

// Looks at the given array only, not at children, and returns the first match. The pointer goes
// into the array, so adding or erasing objects there makes it stale.
json* Named(json& objects, const std::string& name) {
  for (json& o : objects)
    if (o.value("name", "") == name) return &o;
  return nullptr;
}

// Returns a reference into the scene, so that assigning to a field or erasing it damages the scene
// itself. A missing component throws, so a case cannot pass without having done its damage.
json& Component(json& object, const std::string& type) {
  for (json& c : object["components"])
    if (c.value("type", "") == type) return c;
  throw std::runtime_error("no " + type);
}

// Builds text rather than a JSON value, so great depth needs no recursion here. Each level opens
// an object and an array around the leaf: Nested(101) is 101 + 101 + 1 = 203 brackets deep, under
// the 256 levels named in the deep scene's error, so the coin case expects a different message.
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
  s += R"({"name": "Leaf"})";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s;
}

// One way to break the assets. `damage` may edit the scene in memory, write files into the folder,
// or do both; setting the scene to null means that it wrote the scene file itself.
struct DamagedAsset {
  const char* name;
  // Writes the damaged files into the folder, starting from the real scene.
  std::function<void(const fs::path& dir, json& scene)> damage;
  std::string line;  // part of the one error line
};

// GoogleTest finds this by argument lookup and shows the case's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const DamagedAsset& c, std::ostream* os) { *os << c.name; }

// Can be called repeatedly for one folder, since an existing directory is no error. The temporary
// stream closes at the end of the statement, so the text is on disk before the game starts.
void WriteTemplate(const fs::path& dir, const std::string& name, const std::string& text) {
  fs::create_directories(dir / "templates");
  std::ofstream(dir / "templates" / (name + ".json")) << text;
}

class DamagedAssets : public ::testing::TestWithParam<DamagedAsset> {};

TEST_P(DamagedAssets, EndTheGameWithOneLineAndExitCode1) {
  lb::test::TempDir assets, data;
  json scene = ReadAsset("scenes/GameScene.json");
  GetParam().damage(assets.Path(), scene);
  // A null scene is left alone here, or this write would replace the file that the case made.
  if (!scene.is_null()) {
    fs::create_directories(assets / "scenes");
    std::ofstream(assets / "scenes/GameScene.json") << scene.dump(1);
  }
  const GameRun r = RunOn(assets.Path(), data.Path());
  EXPECT_EQ(r.code, 1) << r.out;
  // A sanitizer's report exits 1 as well: the sanitizer builds must find nothing here.
  EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << r.out;
  // Stops the test here unless there is exactly one line, because the next check reads errors[0].
  ASSERT_EQ(r.errors.size(), 1u) << r.out;
  EXPECT_NE(r.errors[0].find(GetParam().line), std::string::npos) << r.errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedAssets,
    ::testing::Values(
        DamagedAsset{"NoGameManager", [](const fs::path&, json& s) { s["objects"].erase(0); },
                     "scenes/GameScene.json: the game scene has no GameManager"},
        DamagedAsset{"ObjectsWithoutComponents",
                     [](const fs::path&, json& s) {
                       // Strips the top-level objects only; their children keep their components.
                       for (json& o : s["objects"]) o.erase("components");
                     },
                     "scenes/GameScene.json: the game scene has no GameManager"},
        DamagedAsset{
            "SegmentManagerWithoutComponents",
            [](const fs::path&, json& s) { (*Named(s["objects"], "Course"))["children"][0].erase("components"); },
            "the game scene has no PlaneManager"},
        DamagedAsset{
            "LaneToAMissingObject",
            [](const fs::path&, json& s) {
              Component(*Named(s["objects"], "GameManager"), "GameManager")["lCenter"] = {{"ref", "Lanes/Gone"}};
            },
            "scenes/GameScene.json: GameManager: GameManager.lCenter: no object at path Lanes/Gone"},
        DamagedAsset{"LaneOfTheWrongType",
                     [](const fs::path&, json& s) {
                       Component(*Named(s["objects"], "GameManager"), "GameManager")["rCenter"] = 5;
                     },
                     "scenes/GameScene.json: GameManager: GameManager.rCenter: expected {\"ref\": path}"},
        DamagedAsset{"LaneLeftEmpty",
                     [](const fs::path&, json& s) {
                       Component(*Named(s["objects"], "GameManager"), "GameManager").erase("lCenter");
                     },
                     "scenes/GameScene.json: GameManager: GameManager.lCenter is not set"},
        DamagedAsset{
            "FirstSegmentOfTheWrongKind",
            [](const fs::path&, json& s) {
              Component(*Named(s["objects"], "GameManager"), "GameManager")["originalPlane"] = {{"ref", "Lanes"}};
            },
            "GameManager.originalPlane must be an object with a PlaneScript"},
        DamagedAsset{"SegmentTemplateContainsItself",
                     [](const fs::path& dir, json&) {
                       json seg = ReadAsset("templates/seg_steps.json");
                       // The inner braces are a key and value, so this appends the object
                       // {"instance": "seg_steps"}.
                       seg["children"].push_back({{"instance", "seg_steps"}});
                       WriteTemplate(dir, "seg_steps", seg.dump());
                     },
                     "templates/seg_steps.json: seg_steps: template 'seg_steps' contains itself"},
        DamagedAsset{"SegmentTemplatesContainEachOther",
                     [](const fs::path& dir, json&) {
                       json a = ReadAsset("templates/seg_steps.json");
                       a["children"].push_back({{"instance", "seg_cracked"}});
                       json b = ReadAsset("templates/seg_cracked.json");
                       // Replaces the children outright, leaving the way back to seg_steps as the
                       // only child and closing the loop the error line spells out.
                       b["children"] = json::array({{{"instance", "seg_steps"}}});
                       WriteTemplate(dir, "seg_steps", a.dump());
                       WriteTemplate(dir, "seg_cracked", b.dump());
                     },
                     "templates 'seg_steps' > 'seg_cracked' > 'seg_steps' contain each other"},
        DamagedAsset{"ChildrenNestedVeryDeep",
                     [](const fs::path& dir, json& s) {
                       fs::create_directories(dir / "scenes");
                       std::string text = s.dump();
                       std::string deep(1, ',');
                       deep += Nested(100000);
                       // The last ']' closes the array that ends last in the text. The leading
                       // comma makes the deep object one more element of it, so the file stays
                       // well-formed JSON and only its depth is wrong.
                       text.insert(text.rfind(']'), deep);
                       std::ofstream(dir / "scenes/GameScene.json") << text;
                       // Tells the test body not to write its own copy over this file.
                       s = nullptr;
                     },
                     "scenes/GameScene.json is nested deeper than 256 levels"},
        DamagedAsset{"CoinTemplateNestedTooDeep",
                     [](const fs::path& dir, json&) { WriteTemplate(dir, "coin", Nested(101)); },
                     "templates/coin.json: N/N/N"}),
    [](const ::testing::TestParamInfo<DamagedAsset>& test) { return std::string(test.param.name); });

// The counterpart of the cases above: this damage must not stop the game, so it expects exit code
// 0, no error lines and a counted run.
TEST(DamagedAssetsRun, TwoGameManagersOnOneObjectLeaveOneAndTheGamePlays) {
  lb::test::TempDir assets, data;
  json scene = ReadAsset("scenes/GameScene.json");
  json& gm = *Named(scene["objects"], "GameManager");
  gm["components"].push_back(gm["components"][0]);
  fs::create_directories(assets / "scenes");
  std::ofstream(assets / "scenes/GameScene.json") << scene.dump(1);
  // Runs for 15 seconds instead of the default 3, which leaves the autoplayer time to start the
  // run checked below.
  const GameRun r = RunOn(assets.Path(), data.Path(), 15);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << r.out;
  EXPECT_TRUE(r.errors.empty()) << r.out;
  EXPECT_NE(r.out.find("runs: 1"), std::string::npos) << r.out;
}

}  // namespace
