// The coloured items (coin, gift, star, cup) and the plain soft shapes (circle, rounded square,
// glow, sunburst). The items carry their own colours; the soft shapes are white.
#include "engine/SpritesCanvas.h"

namespace lb::sprites {
namespace {

const Rgba kItemWhite{1.0f};
constexpr Vec kItemCentre{50.0f, 50.0f};

// Gold, from the light top to the deep bottom.
const Rgba kGoldLight{1.00f, 0.88f, 0.36f, 1.0f};
const Rgba kGoldMid{0.98f, 0.74f, 0.16f, 1.0f};
const Rgba kGoldDeep{0.78f, 0.50f, 0.05f, 1.0f};
const Rgba kGoldDark{0.62f, 0.38f, 0.04f, 1.0f};

// A vertical gradient between y0 (colour a) and y1 (colour b).
auto Vertical(float y0, Rgba a, float y1, Rgba b) {
  return [=](Vec p) { return glm::mix(a, b, std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f)); };
}

void Coin(Canvas& c) {
  c.FillPaint(Circle(kItemCentre, 44), Vertical(6, kGoldMid, 94, kGoldDark));
  c.FillPaint(Circle(kItemCentre, 36), Vertical(14, kGoldLight, 86, kGoldMid));
  c.Fill(InnerStroke(Circle(kItemCentre, 36), 2.5f), kGoldDeep);
  // The embossed star: a dark edge below right, a light edge above left, the face between.
  auto mark = Grow(Star({50, 53}, 20, 8.5f), 1.5f);
  c.Fill(Offset(mark, {1.4f, 1.8f}), kGoldDeep);
  c.Fill(Offset(mark, {-1.0f, -1.2f}), Rgba(1.0f, 0.96f, 0.72f, 1.0f));
  c.FillPaint(mark, Vertical(32, kGoldMid, 74, Rgba(0.93f, 0.64f, 0.10f, 1.0f)));
  // A gloss along the upper left of the rim.
  c.Fill(Arc(kItemCentre, 40.0f, 200, 55, 3.0f), Rgba(1.0f, 0.97f, 0.8f, 0.75f));
}

void Gift(Canvas& c) {
  const Rgba red{0.90f, 0.20f, 0.30f, 1.0f}, redDark{0.70f, 0.10f, 0.22f, 1.0f}, redLight{0.98f, 0.34f, 0.40f, 1.0f};
  const Rgba ribbon{1.0f, 0.84f, 0.26f, 1.0f}, ribbonDark{0.88f, 0.62f, 0.10f, 1.0f};
  // The bow's two loops and the knot, behind the lid's top edge.
  c.Fill(InnerStroke(Ellipse({36, 25}, {15, 9}, 25), 6.0f), ribbonDark);
  c.Fill(InnerStroke(Ellipse({64, 25}, {15, 9}, -25), 6.0f), ribbonDark);
  c.FillPaint(BoxSpan(17, 46, 83, 90, 4), Vertical(46, red, 90, redDark));
  c.Fill(BoxSpan(17, 46, 83, 52), Rgba(redDark.r, redDark.g, redDark.b, 0.8f));  // the lid's shadow
  c.FillPaint(BoxSpan(11, 33, 89, 48, 4), Vertical(33, redLight, 48, red));
  c.FillPaint(BoxSpan(43, 33, 57, 90), Vertical(33, ribbon, 90, ribbonDark));
  c.Fill(Circle({50, 31}, 7), ribbon);
}

void StarItem(Canvas& c) {
  auto star = Grow(Star({50, 54}, 41, 18), 3.0f);
  c.FillPaint(star, Vertical(10, kGoldLight, 90, kGoldMid));
  c.Fill(InnerStroke(star, 4.5f), kGoldDeep);
  c.Fill(Offset(Grow(Star({50, 54}, 17, 7.5f), 1.5f), {-3, -4}), Rgba(1.0f, 1.0f, 0.9f, 0.45f));
}

void Cup(Canvas& c) {
  // Handles first, so the bowl covers their inner ends.
  c.Fill(Arc({23, 31}, 12, 90, 180, 6.5f), kGoldDeep);
  c.Fill(Arc({77, 31}, 12, 270, 180, 6.5f), kGoldDeep);
  c.FillPaint(Polygon{{42, 74}, {58, 74}, {54, 56}, {46, 56}}, Vertical(56, kGoldMid, 74, kGoldDeep));
  auto bowl = Intersect(Circle({50, 26}, 30), BoxSpan(10, 14, 90, 70));
  c.FillPaint(bowl, Vertical(14, kGoldLight, 56, kGoldDeep));
  c.Fill(BoxSpan(22, 14, 78, 19, 1.5f), Rgba(1.0f, 0.95f, 0.66f, 1.0f));  // the lip
  c.Fill(Grow(Star({50, 35}, 11, 4.7f), 1.0f), Rgba(1.0f, 0.95f, 0.66f, 1.0f));
  c.FillPaint(BoxSpan(32, 73, 68, 81, 2), Vertical(73, kGoldMid, 81, kGoldDeep));
  c.FillPaint(BoxSpan(25, 80, 75, 91, 3),
              Vertical(80, Rgba(0.55f, 0.32f, 0.16f, 1.0f), 91, Rgba(0.38f, 0.21f, 0.10f, 1.0f)));
}

void Sunburst(Canvas& c) {
  const int rays = 12;
  const float pxPerUnit = float(c.pixels()) / 100.0f;
  c.FillField(
      [=](Vec p) {
        Vec d = p - kItemCentre;
        float r = glm::length(d);
        // Angular distance to the nearest ray's middle, turned into pixels along the arc.
        float period = 2.0f * kPi / float(rays);
        float a = std::atan2(d.y, d.x) + kPi / 2.0f;
        float off = std::abs(a - std::round(a / period) * period);
        float edgePx = (off - period * 0.25f) * r * pxPerUnit;
        float ray = std::clamp(0.5f - edgePx, 0.0f, 1.0f);
        // Full strength near the centre, fading to nothing at the edge.
        float u = std::clamp((r - 8.0f) / 40.0f, 0.0f, 1.0f);
        float fade = 1.0f - u * u * (3.0f - 2.0f * u);
        return ray * fade;
      },
      kItemWhite);
}

void CircleShape(Canvas& c) { c.Fill(Circle(kItemCentre, 44), kItemWhite); }

void Rounded(Canvas& c) { c.Fill(BoxSpan(6, 6, 94, 94, 18), kItemWhite); }

void Glow(Canvas& c) {
  c.FillField(
      [](Vec p) {
        float u = std::clamp(glm::length(p - kItemCentre) / 50.0f, 0.0f, 1.0f);
        float s = 1.0f - u * u * (3.0f - 2.0f * u);
        return s * s;
      },
      kItemWhite);
}

// The game's own icon for the desktop: two lanes running into the distance between walls of
// spectrum bars, the runner in a jump from one lane to the other, on a night-blue tile.
void AppIcon(Canvas& c) {
  auto tile = BoxSpan(6, 6, 94, 94, 20);
  c.FillPaint(tile, Vertical(6, Rgba(0.20f, 0.10f, 0.42f, 1.0f), 94, Rgba(0.04f, 0.03f, 0.14f, 1.0f)));
  // The walls: bars that rise and fall like a spectrum, cyan on the left and magenta on the right.
  const float heights[] = {20, 34, 26, 40, 16};
  for (int i = 0; i < 5; ++i) {
    float y1 = 80.0f - float(i) * 7.0f, x = 11.0f + float(i) * 5.2f, h = heights[i] * (1.0f - float(i) * 0.12f);
    c.Fill(BoxSpan(x, y1 - h, x + 3.2f, y1, 1.2f), Rgba(0.25f, 0.95f, 1.0f, 0.9f - float(i) * 0.12f));
    c.Fill(BoxSpan(100.0f - x - 3.2f, y1 - heights[4 - i] * (1.0f - float(i) * 0.12f), 100.0f - x, y1, 1.2f),
           Rgba(1.0f, 0.35f, 0.85f, 0.9f - float(i) * 0.12f));
  }
  // The lanes narrow towards a vanishing point; the right one has a gap the runner clears.
  const Rgba lane{0.86f, 0.90f, 1.0f, 1.0f};
  c.Fill(Polygon{{27, 88}, {47, 88}, {49, 30}, {46, 30}}, lane);
  c.Fill(Polygon{{53, 88}, {73, 88}, {64.5f, 62}, {52.1f, 62}}, lane);
  c.Fill(Polygon{{51.7f, 50}, {60.5f, 50}, {54, 30}, {51, 30}}, lane);
  // The jump's arc and the runner at its top.
  c.Fill(Arc({50, 70}, 20, 200, 120, 2.6f), Rgba(1.0f, 0.92f, 0.55f, 0.85f));
  c.FillPaint(Circle({60, 52}, 8), Vertical(44, Rgba(1.0f, 0.90f, 0.35f, 1.0f), 60, Rgba(0.98f, 0.55f, 0.10f, 1.0f)));
}

}  // namespace

const std::vector<Drawing>& ItemDrawings() {
  static const std::vector<Drawing> table{
      {"coin", Coin},          {"gift", Gift},       {"star", StarItem}, {"cup", Cup},          {"sunburst", Sunburst},
      {"circle", CircleShape}, {"rounded", Rounded}, {"glow", Glow},     {"app_icon", AppIcon},
  };
  return table;
}

}  // namespace lb::sprites
