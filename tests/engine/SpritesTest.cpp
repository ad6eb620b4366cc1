// The game's own sprites: every name draws, deterministically, centred and padded, with the
// same shape at every size; white drawings stay white under straight alpha so a tint is exact.
#include "platform/Sprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace lb;

namespace {

struct Coverage {
  double area = 0;            // summed alpha, as a fraction of the square
  double cx = 0, cy = 0;      // alpha-weighted centre, as a fraction of the side
  double boxX = 0, boxY = 0;  // centre of the box around pixels at least half covered
  double border = 0;          // largest alpha on the outermost 4 % ring of pixels
  bool whiteWhereDrawn = true;
};

Coverage Measure(const SpriteImage& s) {
  Coverage c;
  double sum = 0;
  int x0 = s.width, y0 = s.width, x1 = -1, y1 = -1;
  const int n = s.width, edge = std::max(1, n * 4 / 100);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const uint8_t* p = &s.rgba[(std::size_t(y) * std::size_t(n) + std::size_t(x)) * 4];
      double a = p[3] / 255.0;
      sum += a;
      if (p[3] >= 128) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
      c.cx += a * (x + 0.5);
      c.cy += a * (y + 0.5);
      if (x < edge || y < edge || x >= n - edge || y >= n - edge) c.border = std::max(c.border, a);
      if (p[3] > 0 && (p[0] != 255 || p[1] != 255 || p[2] != 255)) c.whiteWhereDrawn = false;
    }
  c.area = sum / (double(n) * n);
  c.boxX = (x0 + x1 + 1) / (2.0 * n);
  c.boxY = (y0 + y1 + 1) / (2.0 * n);
  if (sum > 0) {
    c.cx /= sum * n;
    c.cy /= sum * n;
  }
  return c;
}

const std::set<std::string> kColoured{"coin",    "gift",    "star",    "cup",     "cup_silver", "cup_bronze",
                                      "badge",   "avatar0", "avatar1", "avatar2", "avatar3",    "avatar4",
                                      "avatar5", "avatar6", "avatar7", "app_icon"};
// Soft fields reach the edge by design.
const std::set<std::string> kUnpadded{"glow", "sunburst"};

class EverySprite : public ::testing::TestWithParam<std::string_view> {};

TEST_P(EverySprite, DrawsCentredPaddedAndTheSameAtEverySize) {
  const std::string name(GetParam());
  auto small = RasterizeSprite(name, 64);
  auto large = RasterizeSprite(name, 256);
  ASSERT_TRUE(small && large);
  ASSERT_EQ(small->width, 64);
  ASSERT_EQ(small->height, 64);
  ASSERT_EQ(large->rgba.size(), 256u * 256u * 4u);
  EXPECT_EQ(RasterizeSprite(name, 256)->rgba, large->rgba);  // deterministic

  Coverage s = Measure(*small), l = Measure(*large);
  EXPECT_GT(l.area, 0.08) << "hardly anything drawn";
  EXPECT_LT(l.area, 0.9);
  // A play triangle sits a little right of its box's centre to look centred.
  EXPECT_NEAR(l.boxX, 0.5, 0.05) << "off centre sideways";
  EXPECT_NEAR(l.boxY, 0.5, 0.03) << "off centre vertically";
  // The weight may sit low (a podium, a padlock) or to one side (a speaker), but not far off.
  EXPECT_NEAR(l.cx, 0.5, 0.15);
  EXPECT_NEAR(l.cy, 0.5, 0.15);
  if (!kUnpadded.count(name)) {
    EXPECT_LT(l.border, 0.02) << "touches the edge";
  }
  // Drawn from distances, the shape is the same at 64 and 256 px up to the edge pixels.
  EXPECT_NEAR(s.area, l.area, 0.02);
  EXPECT_NEAR(s.cx, l.cx, 0.01);
  EXPECT_NEAR(s.cy, l.cy, 0.01);
  if (!kColoured.count(name)) {
    EXPECT_TRUE(l.whiteWhereDrawn) << "a white drawing has a tinted or dark fringe";
  } else {
    EXPECT_FALSE(l.whiteWhereDrawn) << "an item lost its colours";
  }
}

INSTANTIATE_TEST_SUITE_P(Names, EverySprite, ::testing::ValuesIn(SpriteNames()),
                         [](const auto& test) { return std::string(test.param); });

TEST(Sprites, TheInterfaceFindsEveryNameItUses) {
  const char* used[] = {"icon_sound_on", "icon_sound_off",
                        "icon_music_on", "icon_music_off",
                        "icon_settings", "icon_leaderboard",
                        "icon_share",    "icon_rate",
                        "icon_more",     "icon_play",
                        "icon_restart",  "icon_close",
                        "icon_back",     "icon_lock",
                        "coin",          "gift",
                        "star",          "cup",
                        "sunburst",      "circle",
                        "rounded",       "glow"};
  for (const char* name : used) EXPECT_TRUE(HasSprite(name)) << name;
  auto names = SpriteNames();
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size()) << "duplicate names";
}

TEST(Sprites, UnknownNamesAndBadSizesGiveNothing) {
  EXPECT_FALSE(HasSprite("title"));
  EXPECT_FALSE(RasterizeSprite("title", 64));
  EXPECT_FALSE(RasterizeSprite("", 64));
  EXPECT_FALSE(RasterizeSprite("coin", 0));
  EXPECT_FALSE(RasterizeSprite("coin", -5));
  EXPECT_FALSE(RasterizeSprite("coin", 5000));
  auto one = RasterizeSprite("circle", 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->rgba.size(), 4u);
  EXPECT_GT(one->rgba[3], 200);  // a one-pixel circle is mostly covered
}

TEST(Sprites, HolesAreTransparentAndFillsOpaque) {
  // The gear's hole and the circle's middle: a cut must clear the pixels, a fill must cover them.
  auto gear = RasterizeSprite("icon_settings", 128);
  auto circle = RasterizeSprite("circle", 128);
  auto at = [](const SpriteImage& s, int x, int y) { return s.rgba[(std::size_t(y) * 128 + std::size_t(x)) * 4 + 3]; };
  EXPECT_EQ(at(*gear, 64, 64), 0);
  EXPECT_EQ(at(*gear, 64, 64 - 25), 255);  // on the gear's body, between hole and teeth
  EXPECT_EQ(at(*circle, 64, 64), 255);
  EXPECT_EQ(at(*circle, 2, 2), 0);
}

}  // namespace
