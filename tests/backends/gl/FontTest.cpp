// Font loading, measuring and UTF-8 decoding with the bold DejaVu font. CPU only.
#include "backends/gl/Font.h"

#include <gtest/gtest.h>

namespace lb {
namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class FontTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    if (!font_.Load(kFontPath, error)) GTEST_SKIP() << "fonts-dejavu-core is not installed: " << error;
  }
  Font font_;
};

TEST_F(FontTest, MeasureScalesWithSizeLengthAndLines) {
  glm::vec2 one = font_.Measure("W", 30.0f);
  EXPECT_GT(one.x, 10.0f);
  EXPECT_NEAR(font_.Measure("WW", 30.0f).x, 2.0f * one.x, 0.5f);
  EXPECT_NEAR(font_.Measure("W", 60.0f).x, 2.0f * one.x, 0.01f);
  EXPECT_NEAR(one.y, font_.LineHeight(30.0f), 1e-4f);
  glm::vec2 two = font_.Measure("WW\nW", 30.0f);
  EXPECT_NEAR(two.x, font_.Measure("WW", 30.0f).x, 1e-4f);
  EXPECT_NEAR(two.y, 2.0f * one.y, 1e-4f);
  EXPECT_EQ(font_.Measure("", 30.0f), glm::vec2(0.0f));
}

// The window bakes the font's glyphs on another thread and hands the font over by moving it:
// drawing baked text afterwards must leave the atlas as it is, with the same quads as a font
// that baked on first use.
TEST_F(FontTest, PrebakedGlyphsSurviveAMoveAndDrawingThemBakesNothing) {
  Font prepared;
  std::string error;
  ASSERT_TRUE(prepared.Load(kFontPath, error)) << error;
  prepared.Prebake("Score: 0123456789");
  ASSERT_TRUE(prepared.AtlasDirty());
  Font moved = std::move(prepared);
  moved.MarkUploaded();
  std::vector<GlyphQuad> quads, fresh;
  std::vector<float> widths;
  moved.Layout("Score 42", 40.0f, quads, widths);
  EXPECT_FALSE(moved.AtlasDirty()) << "a glyph was baked again";
  font_.Layout("Score 42", 40.0f, fresh, widths);
  ASSERT_EQ(quads.size(), fresh.size());
  for (size_t i = 0; i < quads.size(); ++i) {
    EXPECT_EQ(quads[i].topLeft, fresh[i].topLeft);
    EXPECT_EQ(quads[i].size, fresh[i].size);
  }
  moved.Layout("Q", 40.0f, quads, widths);
  EXPECT_TRUE(moved.AtlasDirty()) << "a glyph not baked before is baked on first use";
}

TEST_F(FontTest, LayoutBakesGlyphsIntoTheAtlasAndMatchesTheMeasure) {
  std::vector<GlyphQuad> quads;
  std::vector<float> widths;
  font_.MarkUploaded();
  font_.Layout("Ab c\nd", 40.0f, quads, widths);
  ASSERT_EQ(quads.size(), 4u);  // the space draws nothing
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_NEAR(widths[0], font_.Measure("Ab c", 40.0f).x, 1e-3f);
  EXPECT_EQ(quads[3].line, 1);
  EXPECT_TRUE(font_.AtlasDirty());
  for (const GlyphQuad& q : quads) {
    EXPECT_GT(q.size.x, 0.0f);
    EXPECT_LT(q.uv.x, q.uv.z);
    EXPECT_LT(q.uv.y, q.uv.w);
  }
}

TEST(Utf8, DecodesCodePointsAndReplacesBadBytes) {
  struct Case {
    std::string text;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"A\xC3\xA9", {'A', 0xE9}},       // é
      {"\xE2\x82\xAC", {0x20AC}},       // €
      {"\xF0\x9F\x8E\xB5", {0x1F3B5}},  // a musical note
      {"\x80Z", {0xFFFD, 'Z'}},         // stray continuation byte
      {"\xE2\x82", {0xFFFD}},           // cut short
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> got;
    for (size_t i = 0; i < c.text.size();) got.push_back(NextCodepoint(c.text, i));
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace lb
