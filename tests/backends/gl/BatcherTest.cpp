// Grouping of 3D submissions and of the 2D layer into draws. CPU only.
#include "backends/gl/InstanceBatcher.h"
#include "backends/gl/UiBatcher.h"

#include <gtest/gtest.h>

namespace lb {
namespace {

TEST(InstanceBatcher, GroupsByMeshAndMaterialOpaqueFirstWithMaterialColours) {
  InstanceBatcher b;
  const glm::mat4 I(1.0f);
  // Material 1 is see-through, material 2 opaque; mesh 7 uses both.
  b.Add(7, 1, I, {}, false);
  b.Add(7, 2, I, {}, false);
  b.Add(7, 1, I, {}, false);
  b.Add(8, 2, I, {0.1f, 0.2f, 0.3f, 1.0f}, true);
  b.Add(7, 2, I, {}, false);
  b.Pack([](MaterialId m) {
    return m == 1 ? BatchMaterial{{1, 1, 1, 0.5f}, int(Shading::Lit)}
                  : BatchMaterial{{0, 1, 0, 1}, int(Shading::Course)};
  });
  const auto& batches = b.Batches();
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
  b.Add(9, 3, I, {}, false);
  b.Pack([](MaterialId) { return BatchMaterial{}; });
  ASSERT_EQ(b.Batches().size(), 1u);
  EXPECT_EQ(b.Batches()[0].count, 1);
}

struct UiCase {
  const char* name;
  std::string steps;  // 'r' a rectangle, 'a' image 1, 'b' image 2
  int batches;
};
void PrintTo(const UiCase& c, std::ostream* os) { *os << c.name; }

class UiBatchTest : public ::testing::TestWithParam<UiCase> {};

TEST_P(UiBatchTest, ANewDrawStartsOnlyForADifferentImage) {
  UiBatcher ui;
  for (char c : GetParam().steps) {
    if (c == 'r') ui.Rect({0, 0}, {10, 10}, RectStyle{});
    else ui.Image(c == 'a' ? 1 : 2, {0, 0}, {10, 10}, glm::vec4(1.0f), 0.0f, {0, 0, 1, 1});
  }
  EXPECT_EQ(int(ui.Batches().size()), GetParam().batches);
  int quads = 0;
  for (const UiBatch& b : ui.Batches()) quads += b.quadCount;
  EXPECT_EQ(quads, int(GetParam().steps.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, UiBatchTest,
                         ::testing::Values(UiCase{"RectanglesOnly", "rrrr", 1},
                                           UiCase{"OneImageAmongRects", "rarra", 1}, UiCase{"TwoImages", "rarb", 2},
                                           UiCase{"BackAndForth", "abab", 4}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(UiBatcher, DegenerateRectanglesAddNothing) {
  UiBatcher ui;
  ui.Rect({0, 0}, {0, 10}, RectStyle{});
  ui.Rect({0, 0}, {10, -1}, RectStyle{});
  ui.Image(0, {0, 0}, {10, 10}, glm::vec4(1.0f), 0.0f, {0, 0, 1, 1});
  EXPECT_EQ(ui.QuadCount(), 0);
}

}  // namespace
}  // namespace lb
