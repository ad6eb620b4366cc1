// The 2D layer on a real GL context: rounded rectangles with outlines, text pixels where the
// text is drawn, outlines, a font that cannot be loaded, and batching into few draws.
#include "GlTestSupport.h"

#include <fstream>

namespace lb::test {
namespace {

// ---- A rounded, outlined rectangle: probe points inside, on the outline, past the corner ----

TEST_F(GlTest, RoundedRectangleHasItsFillOutlineAndCutCorners) {
  renderer_->BeginFrame(size_);
  renderer_->DrawRect({10, 10}, {100, 60}, RectStyle{{0, 1, 0, 1}, 20.0f, 4.0f, {1, 1, 1, 1}});
  renderer_->EndFrame();
  Image img = Screen();
  struct Probe {
    const char* where;
    int x, y;
    glm::u8vec4 expected;
  };
  const Probe probes[] = {
      {"centre", 60, 40, {0, 255, 0, 255}},
      {"top edge, inside the outline", 60, 11, {255, 255, 255, 255}},
      {"left edge, inside the outline", 11, 40, {255, 255, 255, 255}},
      {"corner, cut by the radius", 11, 11, {0, 0, 0, 255}},
      {"outside", 150, 40, {0, 0, 0, 255}},
  };
  for (const Probe& p : probes) EXPECT_EQ(img.At(p.x, p.y), p.expected) << p.where;
}

// ---- Text ----

TEST_F(GlTest, TextLightsPixelsOnlyWhereItIsDrawn) {
  const std::string text = "HELLO 42";
  glm::vec2 extent = renderer_->MeasureText(text, 40.0f);
  ASSERT_GT(extent.x, 100.0f);
  TextStyle style;
  style.size = 40.0f;
  renderer_->BeginFrame(size_);
  renderer_->DrawText(text, {20, 100}, style);
  renderer_->EndFrame();
  Image img = Screen();
  glm::ivec4 box(20, 100, int(extent.x) + 1, int(extent.y) + 1);
  EXPECT_GT(img.CountDiffering(box, {0, 0, 0, 255}), 300);
  EXPECT_EQ(img.CountDiffering({0, 200, size_.x, size_.y - 200}, {0, 0, 0, 255}), 0);
  EXPECT_EQ(img.CountDiffering({0, 0, size_.x, 95}, {0, 0, 0, 255}), 0);
  EXPECT_EQ(renderer_->Stats().uiQuads, 7);  // one per visible glyph; the space has none
}

TEST_F(GlTest, OutlineAndShadowDrawAroundTheLetters) {
  auto countRed = [&](TextStyle style) {
    renderer_->BeginFrame(size_);
    renderer_->DrawText("WOW", {135, 240}, style);
    renderer_->EndFrame();
    Image img = Screen();
    int red = 0;
    for (int y = 180; y < 300; ++y)
      for (int x = 0; x < size_.x; ++x) red += img.At(x, y).r > 150 && img.At(x, y).g < 60;
    return red;
  };
  TextStyle plain;
  plain.size = 48.0f;
  plain.align = TextAlign::Center;
  plain.valign = TextVAlign::Middle;
  TextStyle outlined = plain;
  outlined.outlineWidth = 4.0f;
  outlined.outlineColor = {1, 0, 0, 1};
  TextStyle shadowed = plain;
  shadowed.shadowOffset = {4, 4};
  shadowed.shadowColor = {1, 0, 0, 1};
  EXPECT_EQ(countRed(plain), 0);
  EXPECT_GT(countRed(outlined), 200);
  EXPECT_GT(countRed(shadowed), 100);
}

struct BadFont {
  const char* name;
  const char* contents;  // null: the file does not exist
};
void PrintTo(const BadFont& f, std::ostream* os) { *os << f.name; }

class BadFontTest : public GlTest, public ::testing::WithParamInterface<BadFont> {};

TEST_P(BadFontTest, LogsOneLineAndKeepsTheCurrentFont) {
  auto path = TempDir() / "font.ttf";
  if (GetParam().contents) std::ofstream(path) << GetParam().contents;
  glm::vec2 before = renderer_->MeasureText("ABC", 30.0f);
  LogCapture log;
  EXPECT_FALSE(renderer_->LoadFont(path));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("cannot load font"), std::string::npos) << log.lines[0];
  EXPECT_EQ(renderer_->MeasureText("ABC", 30.0f), before);
  renderer_->BeginFrame(size_);
  renderer_->DrawText("ABC", {10, 10}, TextStyle{});
  renderer_->EndFrame();
  EXPECT_EQ(renderer_->Stats().uiQuads, 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFontTest,
                         ::testing::Values(BadFont{"Missing", nullptr}, BadFont{"NotAFont", "hello, not a font"}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Batching of the 2D layer ----

TEST_F(GlTest, InterfaceOfRowsTakesOneDrawPerKindOfQuad) {
  const uint8_t pixels[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  TextureId sprite = renderer_->CreateTexture(2, 2, pixels);
  ASSERT_NE(sprite, 0);
  renderer_->BeginFrame(size_);
  TextStyle small;
  small.size = 14.0f;
  for (int i = 0; i < 10; ++i) {
    renderer_->DrawRect({10.0f, 24.0f * float(i)}, {200, 20}, RectStyle{{0.2f, 0.3f, 0.8f, 1}, 6});
    renderer_->DrawText("ROW " + std::to_string(i), {15.0f, 24.0f * float(i) + 2.0f}, small);
    renderer_->DrawImage(sprite, {220.0f, 24.0f * float(i)}, {16, 16});
  }
  renderer_->EndFrame();
  EXPECT_EQ(renderer_->Stats().uiDrawCalls, 3);  // the rounded rectangles, the glyphs, the images
  // The sprite's top-left pixel is red: images are read top-down.
  EXPECT_EQ(Screen().At(221, 1), glm::u8vec4(255, 0, 0, 255));
  // The text stays over its row's rectangle, the next row's rectangle does not cover it.
  const Image img = Screen();
  int lit = 0;
  for (int y = 24 * 8; y < 24 * 8 + 20; ++y)
    for (int x = 15; x < 60; ++x) lit += img.At(x, y).r > 200 && img.At(x, y).b > 200;
  EXPECT_GT(lit, 20) << "row 8's white text is drawn over its rectangle";
}

TEST_F(GlTest, OverlappingQuadsOfDifferentKindsKeepTheirCallOrder) {
  const uint8_t green[4] = {0, 255, 0, 255};
  TextureId sprite = renderer_->CreateTexture(1, 1, green);
  renderer_->BeginFrame(size_);
  renderer_->DrawRect({0, 0}, {40, 40}, RectStyle{{1, 0, 0, 1}});          // red, plain
  renderer_->DrawImage(sprite, {20, 0}, {40, 40});                         // green, over it
  renderer_->DrawRect({40, 0}, {40, 40}, RectStyle{{0, 0, 1, 1}});         // blue, over the image
  renderer_->DrawRect({100, 0}, {20, 20}, RectStyle{{1, 1, 0, 1}, 4.0f});  // yellow, rounded, apart
  renderer_->DrawRect({130, 0}, {20, 20}, RectStyle{{1, 0, 1, 1}});        // magenta, apart
  renderer_->EndFrame();
  const Image img = Screen();
  EXPECT_EQ(img.At(10, 20), glm::u8vec4(255, 0, 0, 255));
  EXPECT_EQ(img.At(30, 20), glm::u8vec4(0, 255, 0, 255));
  EXPECT_EQ(img.At(50, 20), glm::u8vec4(0, 0, 255, 255));
  EXPECT_EQ(img.At(110, 10), glm::u8vec4(255, 255, 0, 255));
  EXPECT_EQ(img.At(140, 10), glm::u8vec4(255, 0, 255, 255));
  EXPECT_EQ(renderer_->Stats().uiDrawCalls, 4) << "the magenta rectangle joins the other plain ones' draw";
}

}  // namespace
}  // namespace lb::test
