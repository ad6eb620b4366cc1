// Grouping of 3D submissions and of the 2D layer into draws. CPU only.
#include "backends/gl/InstanceBatcher.h"
#include "backends/gl/UiBatcher.h"

#include <gtest/gtest.h>

namespace lb {
namespace {

// The tests feed both batchers in plain memory and inspect the resulting draw lists.
// InstanceBatcher works in steps: Add collects, Pack looks up each material and fills Batches and
// Packed, where a batch is a first/count range of instances, and Clear starts over. UiBatcher has
// no such step: its batches and vertices can be read at once and more quads added afterwards. Both
// reorder what they were given, the first to put opaque groups ahead of see-through ones, the
// second only where no overlap would change the picture.
TEST(InstanceBatcher, GroupsByMeshAndMaterialOpaqueFirstWithMaterialColours) {
  InstanceBatcher b;
  const glm::mat4 I(1.0f);
  // Material 1 is see-through, material 2 opaque; mesh 7 uses both.
  b.Add(7, 1, I, {}, false);
  b.Add(7, 2, I, {}, false);
  b.Add(7, 1, I, {}, false);
  // The final true makes this colour count; the other calls pass false and take the colour of
  // their material.
  b.Add(8, 2, I, {0.1f, 0.2f, 0.3f, 1.0f}, true);
  b.Add(7, 2, I, {}, false);
  // Add is not told what is see-through. The 0.5 alpha returned here for material 1 is the only
  // hint of it in this test.
  b.Pack([](MaterialId m) {
    return m == 1 ? BatchMaterial{{1, 1, 1, 0.5f}, int(Shading::Lit)}
                  : BatchMaterial{{0, 1, 0, 1}, int(Shading::Course)};
  });
  const auto& batches = b.Batches();
  // Five instances fold into three groups: mesh 7 with material 2 twice, mesh 8 with material 2
  // once, and mesh 7 with material 1 twice, last although it was added first.
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].mesh, 7);
  EXPECT_EQ(batches[0].material, 2);
  EXPECT_EQ(batches[0].count, 2);
  EXPECT_EQ(batches[1].mesh, 8);
  EXPECT_TRUE(batches[2].transparent);
  EXPECT_EQ(batches[2].count, 2);
  // Instances of a group are contiguous; own colours win over the material's.
  const auto& packed = b.Packed();
  ASSERT_EQ(packed.size(), 5u);
  EXPECT_EQ(packed[size_t(batches[0].first)].color, glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(packed[size_t(batches[1].first)].color, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_EQ(packed[size_t(batches[2].first) + 1].color.a, 0.5f);

  b.Clear();
  EXPECT_TRUE(b.Empty());
  // Had Clear left anything behind, the next Pack would give more than this one batch.
  b.Add(9, 3, I, {}, false);
  b.Pack([](MaterialId) { return BatchMaterial{}; });
  ASSERT_EQ(b.Batches().size(), 1u);
  EXPECT_EQ(b.Batches()[0].count, 1);
}

// One row of the table. All quads sit at y 0, so only the column decides an overlap: 10 pixel
// quads in 20 pixel steps leave a gap of 10.
struct UiCase {
  const char* name;
  // Quads 10 pixels wide, each a letter and a column: 'r' a plain rectangle, 'o' a rounded
  // one, 'a' image 1, 'b' image 2, at x = 20 * column ('.' skips a column, '|' starts over at 0).
  std::string steps;
  int batches;
  std::string order;  // the letters as drawn
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UiCase.
void PrintTo(const UiCase& c, std::ostream* os) { *os << c.name; }

class UiBatchTest : public ::testing::TestWithParam<UiCase> {};

TEST_P(UiBatchTest, AQuadJoinsItsKindUnlessWhatCameBetweenOverlapsIt) {
  UiBatcher ui;
  std::vector<float> placedX;
  float x = 0.0f;
  for (char c : GetParam().steps) {
    if (c == '|' || c == '.') {
      x = c == '|' ? 0.0f : x + 20.0f;
      continue;
    }
    const glm::vec2 at(x, 0.0f), size(10.0f, 10.0f);
    if (c == 'r') ui.Rect(at, size, RectStyle{});
    if (c == 'o') ui.Rect(at, size, RectStyle{glm::vec4(1.0f), 3.0f});
    if (c == 'a' || c == 'b') ui.Image(c == 'a' ? 1 : 2, at, size, glm::vec4(1.0f), 0.0f, {0, 0, 1, 1});
    x += 20.0f;
  }
  EXPECT_EQ(int(ui.Batches().size()), GetParam().batches);
  int quads = 0;
  std::string order;
  for (const UiBatch& b : ui.Batches()) {
    // Indexed by the batch's kind, so the letters must follow the order of that enum; images are
    // told apart by their texture.
    const char letter[] = {'r', 'o', b.image == 2 ? 'b' : 'a'};
    order += std::string(size_t(b.quadCount), letter[int(b.kind)]);
    // Batches must cover the quads without gap or overlap, each starting where the one before
    // ended.
    EXPECT_EQ(b.firstQuad, quads);
    quads += b.quadCount;
  }
  EXPECT_EQ(order, GetParam().order);
  EXPECT_EQ(int(ui.Vertices().size()), quads * 4);
}

// In "ra|..ro|r" the last rectangle is at 0 while the image is at 20 and the rounded one at 60, so
// it passes both and joins the first batch. In "ra|o|r" the rounded one is at 0 too, so the last
// rectangle must stay above it in a fourth batch.
INSTANTIATE_TEST_SUITE_P(Cases, UiBatchTest,
                         ::testing::Values(UiCase{"RectanglesOnly", "rrrr", 1, "rrrr"},
                                           UiCase{"ApartKindsJoinTheirOwn", "rarara", 2, "rrraaa"},
                                           UiCase{"RoundedIsAKindOfItsOwn", "roro", 2, "rroo"},
                                           UiCase{"ImagesByTexture", "abab", 2, "aabb"},
                                           UiCase{"AnOverlapKeepsTheOrder", "r|a|r", 3, "rar"},
                                           UiCase{"PassesWhatItMisses", "ra|..ro|r", 3, "rrrao"},
                                           UiCase{"BlockedByAnOverlapFurtherBack", "ra|o|r", 4, "raor"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(UiBatcher, MovedQuadsKeepTheirCornersAndCallOrderWithinTheirBatch) {
  UiBatcher ui;
  ui.Rect({0, 0}, {10, 10}, RectStyle{});
  ui.Image(1, {0, 20}, {10, 10}, glm::vec4(1.0f), 0.0f, {0, 0, 1, 1});
  ui.Rect({0, 40}, {10, 10}, RectStyle{});
  ui.Rect({0, 60}, {10, 10}, RectStyle{});
  const std::vector<UiVertex>& v = ui.Vertices();
  ASSERT_EQ(v.size(), 16u);
  const float tops[] = {0, 40, 60, 20};  // the rectangles first, then the image
  // Each quad has four vertices: number 0 is its top left corner, number 2 the opposite one.
  for (size_t q = 0; q < 4; ++q) {
    EXPECT_EQ(v[q * 4].pos, glm::vec2(0, tops[q])) << "quad " << q;
    EXPECT_EQ(v[q * 4 + 2].pos, glm::vec2(10, tops[q] + 10)) << "quad " << q;
  }
  ui.Rect({0, 80}, {10, 10}, RectStyle{});
  EXPECT_EQ(ui.Vertices().size(), 20u) << "a quad added after a read is drawn too";
  // The new rectangle joins its batch as the fourth quad, so it starts at vertex 3 x 4 = 12 and
  // the image moves back to 16.
  EXPECT_EQ(ui.Vertices()[12].pos, glm::vec2(0, 80));
}

// A zero width, a negative height and an image numbered 0 are each dropped without a quad.
TEST(UiBatcher, DegenerateRectanglesAddNothing) {
  UiBatcher ui;
  ui.Rect({0, 0}, {0, 10}, RectStyle{});
  ui.Rect({0, 0}, {10, -1}, RectStyle{});
  ui.Image(0, {0, 0}, {10, 10}, glm::vec4(1.0f), 0.0f, {0, 0, 1, 1});
  EXPECT_EQ(ui.QuadCount(), 0);
}

}  // namespace
}  // namespace lb
