// Where the page's window goes over the game window, at several window shapes and places: inside
// the game window less the margins (scaled from drawable pixels to desktop points), clipped to the
// desktop's screen, and nowhere when no room is left.
#include "backends/webkit/WebViewPlacement.h"

#include <gtest/gtest.h>

namespace {

using lb::PlaceWebView;
using lb::ViewMargins;
using lb::ViewRect;

/// The margins the privacy page asks for on a drawable `height` pixels high.
ViewMargins PageMargins(int height) { return {0, height / 12, 0, height / 14}; }

struct Shape {
  const char* name;
  ViewRect window;
  int drawableW, drawableH;
  ViewMargins margins;
  ViewRect expected;
};

const ViewRect kScreen{0, 0, 1280, 1024};

class Placement : public ::testing::TestWithParam<Shape> {};

TEST_P(Placement, ThePageLiesInsideTheWindowsMarginsAndTheScreen) {
  const Shape& s = GetParam();
  const ViewRect r = PlaceWebView(s.window, s.drawableW, s.drawableH, s.margins, kScreen);
  EXPECT_EQ(r, s.expected) << r.x << "," << r.y << " " << r.width << "x" << r.height;
  if (r.empty()) return;
  EXPECT_GE(r.x, s.window.x);
  EXPECT_GE(r.y, s.window.y);
  EXPECT_LE(r.x + r.width, s.window.x + s.window.width);
  EXPECT_LE(r.y + r.height, s.window.y + s.window.height);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Placement,
    ::testing::Values(Shape{"Default", {370, 32, 540, 960}, 540, 960, PageMargins(960), {370, 112, 540, 812}},
                      Shape{"Moved", {100, 20, 540, 960}, 540, 960, PageMargins(960), {100, 100, 540, 812}},
                      Shape{"SmallPhone", {460, 112, 360, 800}, 360, 800, PageMargins(800), {460, 178, 360, 677}},
                      Shape{"Landscape", {160, 242, 960, 540}, 960, 540, PageMargins(540), {160, 287, 960, 457}},
                      // A drawable of twice the window's points: the margins halve on the desktop.
                      Shape{"HighDensity", {0, 0, 540, 960}, 1080, 1920, PageMargins(1920), {0, 80, 540, 811}},
                      // Half off the screen's right and bottom edges: the page keeps to what can be seen.
                      Shape{"OffTheScreen", {1000, 500, 540, 960}, 540, 960, PageMargins(960), {1000, 580, 280, 444}},
                      Shape{"LeftOfTheScreen", {-200, 0, 540, 960}, 540, 960, PageMargins(960), {0, 80, 340, 812}},
                      Shape{"OutOfSight", {1400, 0, 540, 960}, 540, 960, PageMargins(960), {}},
                      Shape{"MarginsFillTheWindow", {0, 0, 300, 100}, 300, 100, {0, 60, 0, 60}, {}},
                      Shape{"NoWindow", {0, 0, 0, 0}, 0, 0, PageMargins(960), {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Placement, AnUnknownScreenClipsNothing) {
  EXPECT_EQ(PlaceWebView({-200, 0, 540, 960}, 540, 960, PageMargins(960), {}), (ViewRect{-200, 80, 540, 812}));
}

}  // namespace
