// The interface layer: anchor/pivot/stretch layout and the canvas scale, scale and rotation
// composed down the tree, which element takes a press and when a release clicks, calls by
// name, inactive and disabled elements, and the draw calls a renderer receives.
#include "support/LogCapture.h"
#include "platform/Interface.h"
#include "platform/Log.h"
#include "platform/Sprites.h"
#include "platform/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace lb;
using nlohmann::json;

namespace {

// One log shared by the whole process. The scene loader creates the components, so they have no
// way to reach a test's own members, and the tests read the order of calls back from here. SetUp
// clears it, and a test that taps in several stages clears it between them.
std::vector<std::string>& Clicks() {
  static std::vector<std::string> log;
  return log;
}

/// Button targets: each operation writes its name.
class ClickLog final : public Component {
  LB_COMPONENT(ClickLog)
public:
  // Maps the names used in a scene's onClick entries to members. An entry whose "method" is not
  // registered here calls nothing and leaves a warning, which the NoSuchMethod entry below relies
  // on.
  static void Methods(MethodList<ClickLog>& m) {
    m("Top", &ClickLog::Top)("Play", &ClickLog::Play)("Locked", &ClickLog::Locked);
  }
  void Top() { Clicks().push_back("Top"); }
  void Play() { Clicks().push_back("Play"); }
  void Locked() { Clicks().push_back("Locked"); }
};

/// An element of its own, as the play area is.
class TestArea final : public Component, public PointerReceiver {
  LB_COMPONENT(TestArea)
public:
  // Unlike a button, this element hears the press as well as the click. A press that is released
  // over another element therefore leaves "Area.down" without "Area.click".
  void OnPointerDown() override { Clicks().push_back("Area.down"); }
  void OnPointerClick() override { Clicks().push_back("Area.click"); }
};

using lb::test::LogCapture;

/// Remembers the 2D calls of a frame; everything else is accepted and ignored.
class RecordingRenderer final : public Renderer {
public:
  // One record for all three kinds of call. The draw methods fill it by position, so reordering or
  // inserting a field means changing each of those initialisers too.
  struct Call {
    std::string kind;  // "rect", "image", "text"
    // For a text, topLeft holds the anchor point it was drawn at and size stays zero.
    glm::vec2 topLeft{0.0f}, size{0.0f};
    glm::vec4 color{0.0f};
    float radius = 0.0f, rotation = 0.0f;
    TextureId texture = 0;
    std::string text;
    TextStyle style;
    float outlineWidth = 0.0f;
  };
  // Emptied only by BeginFrame. A test that calls Draw several times without it sees the calls
  // pile up, so the second of two draws with two elements each starts at index 2.
  std::vector<Call> calls;
  std::vector<glm::ivec2> textures;  // sizes, index = id - 1

  MeshId CreateBuiltinMesh(BuiltinMesh) override { return 1; }
  MeshId CreateMesh(std::span<const glm::vec3>, std::span<const glm::vec3>, std::span<const uint32_t>) override {
    return 1;
  }
  void DestroyMesh(MeshId) override {}
  MaterialId CreateMaterial(Shading) override { return 1; }
  void DestroyMaterial(MaterialId) override {}
  void SetMaterialVector(MaterialId, std::string_view, const glm::vec4&) override {}
  glm::vec4 GetMaterialVector(MaterialId, std::string_view, const glm::vec4& def) const override { return def; }
  void SetGlobalVector(std::string_view, const glm::vec4&) override {}
  glm::vec4 GetGlobalVector(std::string_view, const glm::vec4& def) const override { return def; }
  void SetLight(const DirectionalLight&) override {}
  // Ids run from 1 and 0 means failure, as for a pixel buffer that is not exactly width * height *
  // 4 bytes. A destroyed texture keeps its entry in `textures`, so no id is given out twice and
  // the vector's size counts every texture ever made.
  TextureId CreateTexture(int w, int h, std::span<const uint8_t> rgba) override {
    if (w <= 0 || h <= 0 || rgba.size() != size_t(w) * size_t(h) * 4) return 0;
    textures.push_back({w, h});
    return TextureId(textures.size());
  }
  bool UpdateTexture(TextureId, int, int, std::span<const uint8_t>) override {
    ++updates;
    return true;
  }
  void DestroyTexture(TextureId t) override { destroyed.push_back(t); }
  int updates = 0;
  std::vector<TextureId> destroyed;
  RenderTargetId CreateRenderTarget(int, int) override { return 1; }
  void DestroyRenderTarget(RenderTargetId) override {}
  TextureId RenderTargetTexture(RenderTargetId) const override { return 0; }
  bool LoadFont(const std::filesystem::path&) override { return true; }
  void BeginFrame(glm::ivec2) override { calls.clear(); }
  void SetCamera(const CameraSetup&) override {}
  void Submit(MeshId, MaterialId, const glm::mat4&) override {}
  void Submit(MeshId, MaterialId, const glm::mat4&, const glm::vec4&) override {}
  void EndFrame() override {}
  RenderStats Stats() const override { return {}; }
  // Only the colour, corner radius and outline width of the style are kept, along with the
  // rotation.
  void DrawRect(glm::vec2 topLeft, glm::vec2 size, const RectStyle& s, float rotation) override {
    calls.push_back({"rect", topLeft, size, s.color, s.cornerRadius, rotation, 0, {}, {}, s.outlineWidth});
  }
  // The vec4 between the radius and the rotation is not recorded, so no test here can check it.
  void DrawImage(TextureId t, glm::vec2 topLeft, glm::vec2 size, const glm::vec4& tint, float radius, const glm::vec4&,
                 float rotation) override {
    calls.push_back({"image", topLeft, size, tint, radius, rotation, t, {}, {}, 0.0f});
  }
  void DrawText(std::string_view text, glm::vec2 anchor, const TextStyle& style) override {
    calls.push_back({"text", anchor, {}, style.color, 0.0f, 0.0f, 0, std::string(text), style, 0.0f});
  }
  // A fixed square answer that ignores the text, so no expected number depends on a real font.
  glm::vec2 MeasureText(std::string_view, float size) const override { return {size, size}; }
  bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }
  bool ReadTargetPixels(RenderTargetId, std::vector<uint8_t>&, int&, int&) override { return false; }
  bool WritePng(const std::filesystem::path&) override { return false; }
};

// Allows a thousandth of a pixel for float rounding. Both axes are checked without stopping, and
// `what` tells which rectangle was off.
void ExpectVec(glm::vec2 got, glm::vec2 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
}

// Loads a scene, feeds it pointer frames and reads back rectangles and clicks. Tests that never
// set a screen size count on 540x960 pixels, which is scale 0.5 of the canvas's 1080x1920
// reference. The screen's centre is pixel (270, 480). Scene positions are in reference units with
// y up, pixels have y down: an element at y = 600 in a centred layout sits at pixel 480 - 300 =
// 180.
class Interface : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineComponents();
    // The scenes name these two types as strings, so they have to be registered before a scene
    // that uses them is loaded.
    ComponentRegistry::Global().Add<ClickLog>();
    ComponentRegistry::Global().Add<TestArea>();
    Clicks().clear();
  }
  // ASSERT_TRUE leaves only this helper, so after a failed load the test body still runs on and
  // reports missing objects as well.
  void Load(const char* scene) { ASSERT_TRUE(world.LoadSceneData("Ui", json::parse(scene))); }
  // A missing object is recorded as a failure but still returned as null. Callers that dereference
  // the result at once depend on the path being right.
  GameObject* Find(const char* path) {
    GameObject* o = world.Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  // An object that is missing or has no screen rectangle fails the test here and yields an empty
  // rectangle, so the comparisons that follow can still run.
  PixelRect Rect(const char* path) {
    GameObject* o = Find(path);
    std::optional<PixelRect> r = o ? world.interface().ScreenRect(*o) : std::nullopt;
    EXPECT_TRUE(r.has_value()) << path;
    return r.value_or(PixelRect{});
  }
  // Each frame starts from a fresh InputState, so nothing is held over: a press that lasts must
  // pass `held` again in every frame.
  void Frame(bool down, bool held, bool up, glm::vec2 at) {
    InputState in;
    in.pointerDown = down;
    in.pointerHeld = held;
    in.pointerUp = up;
    in.pointerPosition = at;
    world.RunFrame(in, 1.0 / 30.0);
  }
  /// Press at `from`, hold, release at `to`; reports whether the interface owned the press.
  bool Tap(glm::vec2 from, glm::vec2 to) {
    // The pointer jumps to `to` while still held, one frame before the release. Ownership is read
    // right after the press frame, since that is when it is decided.
    Frame(true, true, false, from);
    const bool owned = world.interface().PressOwnedByInterface();
    Frame(false, true, false, to);
    Frame(false, false, true, to);
    return owned;
  }
  World world;
};

// ---- Layout: one element (optionally in a parent) against its expected pixel rectangle ----

struct LayoutCase {
  const char* name;
  glm::ivec2 screen;
  // 0 follows the width, 1 follows the height, and values between blend the two.
  float match;
  const char* parent;   // RectTransform fields of a parent element, or nullptr: the element sits in the canvas
  const char* element;  // RectTransform fields, or nullptr: no RectTransform at all
  // In reference units with y up, measured from the anchor to the element's pivot.
  glm::vec2 position;
  // Expected result in screen pixels, with y down from the top left.
  glm::vec2 topLeft, size;
};

// To derive a row, scale the reference units to pixels and flip y. For the moved bottom-left one
// at scale 0.5, the pivot lands 5 right of and 10 above (0, 960), which is (5, 950), and a height
// of 50 puts the top at 900. On stretched axes sizeDelta is added to the anchored span: 1080 - 100
// = 980 units, or 490 pixels. Matching the height at 1920x1080 gives scale 0.5625, so 400 units
// become 225 pixels and the left edge is 960 - 112.5 = 847.5.
const LayoutCase kLayoutCases[] = {
    {"centred default at 540x960 (scale 0.5)", {540, 960}, 0.5f, nullptr, "{}", {0, 0}, {245, 455}, {50, 50}},
    {"bottom-left anchor and pivot, moved",
     {540, 960},
     0.5f,
     nullptr,
     R"({"anchorMin":[0,0],"anchorMax":[0,0],"pivot":[0,0],"sizeDelta":[200,100]})",
     {10, 20},
     {5, 900},
     {100, 50}},
    {"top-right anchor and pivot, moved in",
     {540, 960},
     0.5f,
     nullptr,
     R"({"anchorMin":[1,1],"anchorMax":[1,1],"pivot":[1,1],"sizeDelta":[300,150]})",
     {-20, -40},
     {380, 20},
     {150, 75}},
    {"stretched with margins",
     {540, 960},
     0.5f,
     nullptr,
     R"({"anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[-100,-200]})",
     {0, 0},
     {25, 50},
     {490, 860}},
    {"stretched across, pivot at its left",
     {540, 960},
     0.5f,
     nullptr,
     R"({"anchorMin":[0,0.5],"anchorMax":[1,0.5],"pivot":[0,0],"sizeDelta":[-40,100]})",
     {0, 0},
     {0, 430},
     {520, 50}},
    {"no RectTransform stretches over the parent", {540, 960}, 0.5f, nullptr, nullptr, {0, 0}, {0, 0}, {540, 960}},
    {"wide window, match 0.5 gives scale 1", {1920, 1080}, 0.5f, nullptr, "{}", {0, 0}, {910, 490}, {100, 100}},
    {"wide window matching the width",
     {1920, 1080},
     0.0f,
     nullptr,
     "{}",
     {0, 0},
     {960.0f - 800.0f / 9.0f, 540.0f - 800.0f / 9.0f},
     {1600.0f / 9.0f, 1600.0f / 9.0f}},
    {"wide window matching the height, anchored at the bottom",
     {1920, 1080},
     1.0f,
     nullptr,
     R"({"anchorMin":[0.5,0],"anchorMax":[0.5,0],"pivot":[0.5,0],"sizeDelta":[400,200]})",
     {0, 50},
     {847.5f, 939.375f},
     {225, 112.5f}},
    {"inside a top bar",
     {540, 960},
     0.5f,
     R"({"anchorMin":[0,1],"anchorMax":[1,1],"pivot":[0.5,1],"sizeDelta":[0,200]})",
     R"({"anchorMin":[0,0.5],"anchorMax":[0,0.5],"pivot":[0,0.5],"sizeDelta":[100,100]})",
     {30, 0},
     {15, 25},
     {50, 50}},
};

class Layout : public Interface, public ::testing::WithParamInterface<LayoutCase> {};

// Builds the smallest scene for the row, canvas C with E in it or with P between them, and
// compares only E's rectangle. P's own placement is checked through E: the top bar is 100 pixels
// high, so an element 50 high, anchored at half its height, starts at y = 25.
TEST_P(Layout, PlacesTheElement) {
  const LayoutCase& c = GetParam();
  json element = {{"name", "E"}, {"position", {c.position.x, c.position.y, 0}}, {"components", json::array()}};
  // With no entry at all the component list stays empty. That is a different case from "{}", which
  // adds a RectTransform with its default values.
  if (c.element) {
    json rt = json::parse(c.element);
    rt["type"] = "RectTransform";
    element["components"].push_back(rt);
  }
  json top = element;
  const char* path = "C/E";
  if (c.parent) {
    json rt = json::parse(c.parent);
    rt["type"] = "RectTransform";
    // The element is copied into the parent's children and `top` is replaced by the parent, so the
    // lookup path has to gain the extra step as well.
    top = {{"name", "P"}, {"components", {rt}}, {"children", {element}}};
    path = "C/P/E";
  }
  json canvas = {
      {"name", "C"}, {"components", {{{"type", "Canvas"}, {"matchWidthOrHeight", c.match}}}}, {"children", {top}}};
  world.SetScreenSize(c.screen);
  ASSERT_TRUE(world.LoadSceneData("Ui", {{"objects", {canvas}}}));
  const PixelRect r = Rect(path);
  ExpectVec(r.topLeft, c.topLeft, "top left");
  ExpectVec(r.size, c.size, "size");
}

// The case names contain spaces, which a test name may not, so the cases run under their index,
// counted from 0.
INSTANTIATE_TEST_SUITE_P(Cases, Layout, ::testing::ValuesIn(kLayoutCases));

// At 1920x1080 the width asks for 1920 / 1080 = 1.778 and the height for 1080 / 1920 = 0.5625.
// Halfway between them gives 1 because the blend is geometric, the square root of 1.778 * 0.5625.
// A plain average would give 1.17.
TEST_F(Interface, CanvasScaleFollowsTheMatchBetweenWidthAndHeight) {
  Canvas c;
  EXPECT_FLOAT_EQ(c.ScaleFactor({540, 960}), 0.5f);
  EXPECT_NEAR(c.ScaleFactor({1920, 1080}), 1.0f, 1e-6f);
  c.matchWidthOrHeight = 0.0f;
  EXPECT_NEAR(c.ScaleFactor({1920, 1080}), 1920.0f / 1080.0f, 1e-5f);
  c.matchWidthOrHeight = 1.0f;
  EXPECT_NEAR(c.ScaleFactor({1920, 1080}), 1080.0f / 1920.0f, 1e-6f);
  // A zero width would otherwise bring a scale of 0 or an undefined logarithm into the layout, so
  // the factor falls back to 1.
  EXPECT_FLOAT_EQ(c.ScaleFactor({0, 960}), 1.0f);  // a minimised window
}

// ---- Scale and rotation compose down the tree, for layout, hits and drawing ----

TEST_F(Interface, ScaleAndRotationComposeDownTheTree) {
  // P sits at the screen's centre, doubled and turned by 90 degrees. B and G inherit both, and
  // only B has a button, so a "Play" in the log means that B was hit.
  Load(R"({"objects":[{"name":"C","components":[{"type":"Canvas"}],"children":[
    {"name":"P","scale":[2,2,1],"rotation":[0,0,90],"components":[{"type":"RectTransform"}],"children":[
      {"name":"B","position":[100,0,0],"components":[{"type":"RectTransform","sizeDelta":[100,50]},{"type":"Image"},
        {"type":"Button","onClick":[{"target":{"ref":"L"},"component":"ClickLog","method":"Play"}]}],"children":[
        {"name":"G","rotation":[0,0,45],"components":[{"type":"RectTransform","sizeDelta":[20,20]},{"type":"Image"}]}]}]}]},
    {"name":"L","components":[{"type":"ClickLog"}]}]})");
  // (100, 0) under a parent scaled by 2 and turned a quarter: 200 reference pixels up.
  const PixelRect b = Rect("C/P/B");
  // 200 reference units are 100 pixels at scale 0.5, so the centre moves up from (270, 480) to
  // (270, 380).
  ExpectVec(b.Center(), {270, 380}, "centre");
  // B is 100 * 2 * 0.5 = 100 by 50 pixels before turning. ScreenRect reports the upright box
  // around the turned shape, so width and height swap.
  ExpectVec(b.size, {50, 100}, "bounds of the turned 100x50 at scale 2");

  RecordingRenderer r;
  world.interface().Draw(r);
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[0].kind, "rect");
  // The renderer gets the rectangle before rotation plus an angle, unlike the bounds from
  // ScreenRect. The centre is the same in both.
  ExpectVec(r.calls[0].size, {100, 50}, "drawn unturned size");
  ExpectVec(r.calls[0].topLeft + r.calls[0].size * 0.5f, {270, 380}, "drawn centre");
  EXPECT_NEAR(r.calls[0].rotation, 90.0f, 1e-3f);
  // G's own 45 degrees are added to the 90 it inherits. Its 20 units come out as 20 * 2 * 0.5 = 20
  // pixels.
  EXPECT_NEAR(r.calls[1].rotation, 135.0f, 1e-3f);
  ExpectVec(r.calls[1].size, {20, 20}, "grandchild at the parent's scale");

  // Hits follow the turned rectangle, not its unturned one.
  Tap({230, 380}, {230, 380});
  // Pixel (230, 380) lies in the unturned rectangle, x 220 to 320, but outside the turned one, x
  // 245 to 295.
  EXPECT_TRUE(Clicks().empty());
  // The reverse case: y = 340 is inside the turned rectangle, 330 to 430, and outside the unturned
  // one, 355 to 405.
  Tap({250, 340}, {250, 340});
  EXPECT_EQ(Clicks(), std::vector<std::string>{"Play"});
}

// ---- Who takes a press, and when a release clicks ----

constexpr const char* kScreens = R"({"objects":[
  {"name":"Top","components":[{"type":"Canvas","sortOrder":5}],"children":[
    {"name":"TopButton","position":[0,600,0],"components":[{"type":"RectTransform","sizeDelta":[200,200]},
      {"type":"Button","onClick":[{"target":{"ref":"Log"},"component":"ClickLog","method":"Top"}]}]}]},
  {"name":"Log","components":[{"type":"ClickLog"}]},
  {"name":"Screen","components":[{"type":"Canvas"}],"children":[
    {"name":"Area","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
      {"type":"TestArea"}]},
    {"name":"Play","components":[{"type":"RectTransform","sizeDelta":[400,200]},
      {"type":"Button","onClick":[{"target":{"ref":"Log"},"component":"ClickLog","method":"Play"}]}],"children":[
      {"name":"Icon","components":[{"type":"RectTransform","sizeDelta":[100,100]},{"type":"Image","raycastTarget":true}]}]},
    {"name":"Locked","position":[0,-400,0],"components":[{"type":"RectTransform","sizeDelta":[400,200]},
      {"type":"Button","interactable":false,"onClick":[{"target":{"ref":"Log"},"component":"ClickLog","method":"Locked"}]}]},
    {"name":"Backdrop","position":[0,-800,0],"components":[{"type":"RectTransform","sizeDelta":[400,200]},
      {"type":"Image","raycastTarget":true}]}]}]})";

struct TapCase {
  const char* name;
  // Pixels, y down. The release point matters only for whether it falls on the element that took
  // the press.
  glm::vec2 press, release;
  std::vector<std::string> calls;
};

// Where things are in pixels at 540x960: Play spans x 170 to 370 and y 430 to 530, with its icon
// in x 245 to 295 and y 455 to 505. So (200, 480) hits the button itself and (270, 480) the icon
// on it. TopButton is centred at y 180, Locked at 680 and Backdrop at 880. Area fills the whole
// screen beneath its later siblings, so any point they leave free, such as (50, 50), belongs to
// it.
const TapCase kTapCases[] = {
    {"a button over the play area takes the press", {200, 480}, {200, 480}, {"Play"}},
    {"an icon hands its press to the button above it", {270, 480}, {270, 480}, {"Play"}},
    {"moving within the button still clicks", {200, 480}, {360, 520}, {"Play"}},
    {"the play area alone", {50, 50}, {50, 50}, {"Area.down", "Area.click"}},
    {"press on the play area, release over a button: neither", {50, 50}, {200, 480}, {"Area.down"}},
    {"press on a button, release over the play area: neither", {200, 480}, {50, 50}, {}},
    {"a non-interactable button swallows the press", {270, 680}, {270, 680}, {}},
    {"a raycast-target image blocks the play area", {270, 880}, {270, 880}, {}},
    {"a canvas of higher sort order is on top, whatever the file order", {270, 180}, {270, 180}, {"Top"}},
};

class Taps : public Interface, public ::testing::WithParamInterface<TapCase> {};

TEST_P(Taps, RouteToTheTopmostElement) {
  const TapCase& c = GetParam();
  Load(kScreens);
  // Area guarantees this even for presses that end in no call, such as those on the locked button
  // or the backdrop: they are swallowed, yet the interface still owns them.
  EXPECT_TRUE(Tap(c.press, c.release)) << "every point of this screen is some element";
  EXPECT_EQ(Clicks(), c.calls);
  // Ownership ends with the frame after the release.
  Frame(false, false, false, c.release);
  EXPECT_FALSE(world.interface().PressOwnedByInterface());
}

INSTANTIATE_TEST_SUITE_P(Cases, Taps, ::testing::ValuesIn(kTapCases));

TEST_F(Interface, InactiveDisabledAndZeroScaleElementsAreNotHit) {
  Load(kScreens);
  GameObject* play = Find("Screen/Play");
  play->SetActive(false);
  Tap({200, 480}, {200, 480});
  // With Play gone, its icon goes too, and the same point falls through to the area beneath.
  EXPECT_EQ(Clicks(), (std::vector<std::string>{"Area.down", "Area.click"}));

  Clicks().clear();
  play->SetActive(true);
  play->transform()->SetLocalScale(glm::vec3(0.0f));  // a popup before it opens
  Tap({200, 480}, {200, 480});
  EXPECT_EQ(Clicks(), (std::vector<std::string>{"Area.down", "Area.click"}));

  // A disabled Button component: its icon still blocks, and nothing above it clicks.
  Clicks().clear();
  play->transform()->SetLocalScale(glm::vec3(1.0f));
  play->GetComponent<Button>()->SetEnabled(false);
  // The tap is on the icon at the centre. Its raycast target still takes the press, so the area
  // gets nothing although no button is left to click.
  EXPECT_TRUE(Tap({270, 480}, {270, 480}));
  EXPECT_TRUE(Clicks().empty());

  // No active canvas: nothing owns a press, and no element has a screen rectangle.
  Find("Screen")->SetActive(false);
  // Both ways of losing a canvas are covered, an inactive object and a disabled component. Either
  // one left running would still own presses at some points.
  Find("Top")->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_FALSE(Tap({50, 50}, {50, 50}));
  EXPECT_EQ(world.interface().ElementAt({270, 180}), nullptr);
  EXPECT_FALSE(world.interface().ScreenRect(*world.Find("Top/TopButton")).has_value());
}

TEST_F(Interface, PressAndReleaseInOneFrameClick) {
  Load(kScreens);
  // Down and up without held means the press came first and the release followed within the frame.
  // It clicks at once, and the interface still owns the press during that frame.
  Frame(true, false, true, {200, 480});
  EXPECT_EQ(Clicks(), std::vector<std::string>{"Play"});
  EXPECT_TRUE(world.interface().PressOwnedByInterface());
  // Let go and pressed again within a frame: the first press ends, the second begins.
  Clicks().clear();
  Frame(true, true, false, {200, 480});
  // Down and up with held set means the opposite order: the release ends the press from the frame
  // before, giving the first "Play", and a new press starts that the next frame's release turns
  // into the second.
  Frame(true, true, true, {200, 480});
  EXPECT_EQ(Clicks(), std::vector<std::string>{"Play"});
  Frame(false, false, true, {200, 480});
  EXPECT_EQ(Clicks(), (std::vector<std::string>{"Play", "Play"}));
}

TEST_F(Interface, ClickCallsEachEntryByNameAndWarnsOfBadOnes) {
  // Three of the five entries are bad: an unknown method, an unknown component type and a null
  // target. The good ones stand first and last, so the log shows that a bad entry does not stop
  // those after it. B has no RectTransform and so fills the canvas, which puts any tap on it.
  Load(R"({"objects":[{"name":"Log","components":[{"type":"ClickLog"}]},
    {"name":"C","components":[{"type":"Canvas"}],"children":[{"name":"B","components":[{"type":"Button","onClick":[
      {"target":{"ref":"Log"},"component":"ClickLog","method":"Top"},
      {"target":{"ref":"Log"},"component":"ClickLog","method":"NoSuchMethod"},
      {"target":{"ref":"Log"},"component":"NoSuchType","method":"Top"},
      {"target":null,"component":"ClickLog","method":"Top"},
      {"target":{"ref":"Log"},"component":"ClickLog","method":"Play"}]}]}]}]})");
  auto* button = Find("C/B")->GetComponent<Button>();
  int listened = 0;
  // Listeners added in code run beside the scene's onClick entries, once per click and not once
  // per entry.
  button->AddListener([&] { ++listened; });
  LogCapture log;
  Tap({270, 480}, {270, 480});
  EXPECT_EQ(Clicks(), (std::vector<std::string>{"Top", "Play"}));
  EXPECT_EQ(listened, 1);
  EXPECT_EQ(log.Count("button B"), 3) << "one warning per bad entry";
  EXPECT_EQ(log.Count("NoSuchMethod"), 1);
  EXPECT_EQ(log.Count("NoSuchType"), 1);
}

// ---- Drawing ----

TEST_F(Interface, DrawsCanvasesInSortOrderDepthFirstWithAlphaAndTextStyle) {
  // Front comes first in the file but has the higher sort order, so Back is drawn before it. The
  // calls are Panel, Label, Faded, Caption, Hold; the inactive Gone and the disabled Off add none.
  // The indices into r.calls below depend on this order.
  Load(R"({"objects":[
    {"name":"Front","components":[{"type":"Canvas","sortOrder":2}],"children":[
      {"name":"Faded","components":[{"type":"RectTransform"},{"type":"Button","interactable":false,"disabledAlpha":0.5},
        {"type":"Image","color":[0,1,0,1]}],"children":[
        {"name":"Caption","components":[{"type":"Text","text":"X","color":[1,1,1,0.8]}]}]},
      {"name":"Hold","position":[0,-600,0],"components":[{"type":"RectTransform"},{"type":"Button"},{"type":"Image"}]}]},
    {"name":"Back","components":[{"type":"Canvas","sortOrder":1}],"children":[
      {"name":"Panel","components":[{"type":"RectTransform","sizeDelta":[400,200]},
        {"type":"Image","color":[1,0,0,0.5],"cornerRadius":20,"outlineWidth":6}],"children":[
        {"name":"Label","components":[{"type":"Text","text":"Hi","fontSize":40,"alignment":"left",
          "verticalAlignment":"top","outlineWidth":4,"shadowOffset":[2,-2]}]}]},
      {"name":"Gone","active":false,"components":[{"type":"Image"}]},
      {"name":"Off","components":[{"type":"Image","enabled":false}]}]}]})");
  RecordingRenderer r;
  world.interface().Draw(r);
  ASSERT_EQ(r.calls.size(), 5u);
  const auto& panel = r.calls[0];
  EXPECT_EQ(panel.kind, "rect");
  ExpectVec(panel.topLeft, {170, 430}, "panel");
  ExpectVec(panel.size, {200, 100}, "panel size");
  EXPECT_FLOAT_EQ(panel.color.a, 0.5f);
  // Radius, outline, font size and shadow are given in reference units and are halved like the
  // sizes: 20 becomes 10, an outline of 6 becomes 3.
  EXPECT_FLOAT_EQ(panel.radius, 10.0f);
  EXPECT_FLOAT_EQ(panel.outlineWidth, 3.0f);
  const auto& label = r.calls[1];
  EXPECT_EQ(label.text, "Hi");
  // Label has no RectTransform and so stretches over Panel, which gives it the panel's own top
  // left corner.
  ExpectVec(label.topLeft, {170, 430}, "a top-left text anchors at the rectangle's top left");
  EXPECT_FLOAT_EQ(label.style.size, 20.0f);
  EXPECT_EQ(label.style.align, TextAlign::Left);
  EXPECT_EQ(label.style.valign, TextVAlign::Top);
  EXPECT_FLOAT_EQ(label.style.outlineWidth, 2.0f);
  // The scene's (2, -2) is in y-up units. Halving gives (1, -1), and the flip to y-down pixels
  // gives (1, 1).
  ExpectVec(label.style.shadowOffset, {1, 1}, "shadow down-right in pixels");
  const auto& faded = r.calls[2];
  ExpectVec(faded.topLeft, {245, 455}, "faded button");
  EXPECT_FLOAT_EQ(faded.color.a, 0.5f);
  // disabledAlpha multiplies down the tree: Caption's own 0.8 times the button's 0.5.
  EXPECT_FLOAT_EQ(r.calls[3].color.a, 0.4f) << "the disabled look fades the button's tree";
  ExpectVec(r.calls[3].topLeft, {270, 480}, "centred text anchors at the centre");
  ExpectVec(r.calls[4].size, {50, 50}, "a button at rest");

  // Held, a button shows its pressed scale about its pivot; released, it is back.
  Frame(true, true, false, {270, 780});
  r.BeginFrame({540, 960});
  world.interface().Draw(r);
  // The pressed look shrinks 50 pixels to 46, a factor of 0.92. Hold is centred at 480 + 300 =
  // 780, and the pivot at its middle keeps that centre in place.
  ExpectVec(r.calls[4].size, {46, 46}, "pressed");
  ExpectVec(r.calls[4].topLeft + r.calls[4].size * 0.5f, {270, 780}, "pressed about the pivot");
  Frame(false, false, true, {270, 780});
  r.BeginFrame({540, 960});
  world.interface().Draw(r);
  ExpectVec(r.calls[4].size, {50, 50}, "released");
}

TEST_F(Interface, CapturedKeysGoToTheDialogAndSpaceIsTypedNotPressed) {
  Load(R"({"objects":[{"name":"C","components":[{"type":"Canvas"}],"children":[
      {"name":"Ok","components":[{"type":"RectTransform","sizeDelta":[200,100]},
        {"type":"Button","onClick":[{"target":{"ref":"C/Ok"},"component":"ClickLog","method":"Play"}]},
        {"type":"ClickLog"}]}]}]})");
  auto frame = [&](Key key, const std::string& text) {
    InputState in;
    // Key::Count stands for "no key" in this helper. Down and held are set together, as in the
    // first frame of a press.
    if (key != Key::Count) in.keysDown[int(key)] = in.keysHeld[int(key)] = true;
    in.text = text;
    world.RunFrame(in, 1.0 / 30.0);
  };
  world.interface().CaptureKeys(true);
  frame(Key::Right, "");  // the focus still moves
  // Later steps need a focused button. Without one, Space would press nothing in any case and the
  // check on it would prove nothing.
  ASSERT_NE(world.interface().FocusedElement(), nullptr);
  frame(Key::Space, " a");
  EXPECT_TRUE(Clicks().empty()) << "Space pressed the focused button while typing";
  EXPECT_EQ(world.interface().CapturedKeys().text, " a");
  // The capturing dialog reads the keys and text here, while the game's own input shows neither.
  EXPECT_TRUE(world.interface().CapturedKeys().KeyDown(Key::Space));
  EXPECT_FALSE(world.input().KeyDown(Key::Space)) << "the game saw a captured key";
  EXPECT_EQ(world.input().text, "");
  frame(Key::Enter, "");
  EXPECT_EQ(Clicks(), (std::vector<std::string>{"Play"})) << "Enter presses the focused button";
  world.interface().ReleaseKeys();
  // After the release both streams swap back: the game gets the key and the text, and the captured
  // text is empty instead of keeping its last value.
  frame(Key::Escape, "b");
  EXPECT_TRUE(world.input().KeyDown(Key::Escape));
  EXPECT_EQ(world.input().text, "b");
  EXPECT_EQ(world.interface().CapturedKeys().text, "");
}

// A key that pressed a focused button stays the interface's until it is let go: the game must
// not read the same press as its own (Space and the pad's A jump in a run) once the menu is gone.
TEST_F(Interface, AKeyThatPressedAButtonStaysTheInterfacesUntilLetGo) {
  Load(R"({"objects":[{"name":"C","components":[{"type":"Canvas"}],"children":[
      {"name":"Ok","components":[{"type":"RectTransform","sizeDelta":[200,100]},
        {"type":"Button","onClick":[{"target":{"ref":"C/Ok"},"component":"ClickLog","method":"Play"}]},
        {"type":"ClickLog"}]}]}]})");
  auto frame = [&](Key key, bool down) {
    InputState in;
    // The comma keeps both assignments under the `if`. Held is set even when `down` is false,
    // which stands for a key kept down since an earlier frame.
    if (key != Key::Count) in.keysDown[int(key)] = down, in.keysHeld[int(key)] = true;
    world.RunFrame(in, 1.0 / 30.0);
  };
  // Both keys press a focused button, and outside a menu the game sees the pad's A as Space. That
  // is why the checks on the game's side ask for Space in both rounds.
  for (Key key : {Key::Space, Key::PadA}) {
    SCOPED_TRACE(KeyName(key));
    Clicks().clear();
    world.interface().SetMenuKeys(true);
    frame(Key::Right, true);
    ASSERT_NE(world.interface().FocusedElement(), nullptr);
    frame(key, true);
    EXPECT_EQ(Clicks(), (std::vector<std::string>{"Play"}));
    EXPECT_TRUE(world.interface().KeyOwnedByInterface(key));
    // The menu goes (a run resumes) with the key still held: it is no Space of the game's.
    world.interface().SetMenuKeys(false);
    frame(key, false);
    // Ownership hangs on the key, not on the menu, so it outlasts SetMenuKeys(false) until a frame
    // comes in which the key is no longer held.
    EXPECT_TRUE(world.interface().KeyOwnedByInterface(key));
    EXPECT_FALSE(key == Key::PadA && world.input().KeyHeld(Key::Space)) << "the pad's A became a held jump";
    frame(Key::Count, false);
    EXPECT_FALSE(world.interface().KeyOwnedByInterface(key));
    // Pressed again in the run, it is the game's.
    frame(key, true);
    EXPECT_FALSE(world.interface().KeyOwnedByInterface(key));
    EXPECT_TRUE(world.input().KeyHeld(Key::Space));
    // Lets go of the key, so the next round starts with nothing held.
    frame(Key::Count, false);
  }
}

TEST_F(Interface, ARuntimePictureIsOneTextureThatFollowsItsChangesAndGoesWithIt) {
  Load(R"({"objects":[{"name":"C","components":[{"type":"Canvas"}],"children":[
      {"name":"Shot","components":[{"type":"RectTransform","sizeDelta":[400,400]},
                                   {"type":"Image","preserveAspect":true}]}]}]})");
  auto picture = std::make_shared<RuntimePicture>();
  picture->width = 2;
  picture->height = 4;
  // Width * height * 4 bytes, the exact size CreateTexture accepts; any other length would give
  // texture 0.
  picture->rgba.assign(2 * 4 * 4, 200);
  // Announces new pixels. Draw uploads again after such a call, while drawing twice without one
  // reuses the texture.
  picture->Changed();
  Image* image = Find("C/Shot")->GetComponent<Image>();
  image->picture = picture;
  RecordingRenderer r;
  world.interface().Draw(r);
  world.interface().Draw(r);
  ASSERT_EQ(r.textures.size(), 1u) << "one texture, kept while the pixels stay";
  EXPECT_EQ(r.updates, 0);
  ASSERT_EQ(r.calls.size(), 2u);  // one image a frame
  EXPECT_EQ(r.calls[1].kind, "image");
  // The element is 400 units, or 200 pixels, square. A 2x4 picture kept in shape fills the height
  // and half the width.
  ExpectVec(r.calls[1].size, {100, 200}, "the picture's shape in the square");
  // New pixels of the same size go into the same texture.
  picture->rgba[0] = 7;
  picture->Changed();
  world.interface().Draw(r);
  EXPECT_EQ(r.textures.size(), 1u);
  EXPECT_EQ(r.updates, 1);
  // Another picture gets its own; the first one's texture goes once nothing holds the picture.
  auto other = std::make_shared<RuntimePicture>(*picture);
  other->Changed();
  image->picture = other;
  // The image has already let go of the first picture, so this drops the last owner, and the next
  // draw destroys texture 1.
  picture.reset();
  world.interface().Draw(r);
  EXPECT_EQ(r.textures.size(), 2u);
  EXPECT_EQ(r.destroyed, (std::vector<TextureId>{1}));
  EXPECT_EQ(r.calls.back().texture, 2);
  // An empty picture draws as the plain rectangle.
  image->picture = std::make_shared<RuntimePicture>();
  world.interface().Draw(r);
  EXPECT_EQ(r.calls.back().kind, "rect");
}

TEST_F(Interface, SpritesAreRasterisedOncePerSizeAndUnknownOnesDrawAsRectangles) {
  const std::vector<std::string_view> names = SpriteNames();
  // The sprite half of the test needs a real name from the built-in list, so an empty list skips
  // the test instead of failing it.
  if (names.empty()) GTEST_SKIP() << "no sprites drawn yet";
  json scene = json::parse(R"({"objects":[{"name":"C","components":[{"type":"Canvas"}],"children":[
      {"name":"Icon","components":[{"type":"RectTransform","sizeDelta":[200,100]},{"type":"Image","preserveAspect":true}]},
      {"name":"Missing","components":[{"type":"Image","sprite":"no_such_sprite","color":[0,0,1,1]}]}]}]})");
  // Sets the name on the second component of Icon, its Image. Reordering the components in the
  // scene above would put the sprite on the wrong one.
  scene["objects"][0]["children"][0]["components"][1]["sprite"] = std::string(names.front());
  ASSERT_TRUE(world.LoadSceneData("Ui", scene));
  LogCapture log;
  RecordingRenderer r;
  world.interface().Draw(r);
  world.interface().Draw(r);
  ASSERT_EQ(r.textures.size(), 1u) << "one texture for the sprite, kept across frames";
  // The texture is at least 100 pixels wide although the sprite appears only 50 wide on screen.
  EXPECT_GE(r.textures[0].x, 100);
  // Two draws of two elements without a BeginFrame between them, so indices 2 and 3 belong to the
  // second draw.
  ASSERT_EQ(r.calls.size(), 4u);
  EXPECT_EQ(r.calls[2].kind, "image");
  EXPECT_EQ(r.calls[2].texture, 1);
  // The element is 100x50 pixels and the shorter side limits a square sprite to 50x50. Centred on
  // (270, 480), it starts at (245, 455).
  ExpectVec(r.calls[2].size, {50, 50}, "a square sprite kept square");
  ExpectVec(r.calls[2].topLeft, {245, 455}, "centred on the pivot");
  EXPECT_EQ(r.calls[3].kind, "rect");
  EXPECT_EQ(r.calls[3].color, glm::vec4(0, 0, 1, 1));
  // Two draws of the unknown sprite give one message, so a bad name does not fill the log frame
  // after frame.
  EXPECT_EQ(log.Count("no_such_sprite"), 1);

  // Another renderer gets its own textures.
  RecordingRenderer other;
  world.interface().Draw(other);
  EXPECT_EQ(other.textures.size(), 1u);
}

}  // namespace
