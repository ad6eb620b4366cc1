// The ranking screen's pictures: silver and bronze cups beside the gold "cup", the badge for
// every other place, and eight avatar faces (a coloured round face, each with its own look).
// Like the items they carry their own colours; all keep inside [6, 94] of the 100-unit grid.
#include "engine/SpritesCanvas.h"

namespace lb::sprites {
namespace {

constexpr Vec kRankCentre{50.0f, 50.0f};
const Rgba kInk{0.08f, 0.06f, 0.16f, 1.0f};

auto RankVertical(float y0, Rgba a, float y1, Rgba b) {
  return [=](Vec p) { return glm::mix(a, b, std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f)); };
}

struct Metal {
  Rgba light, mid, deep;
};
// Silver and bronze, light top to deep bottom.
constexpr Metal kMetals[] = {
    {{0.96f, 0.97f, 1.00f, 1.0f}, {0.74f, 0.77f, 0.84f, 1.0f}, {0.46f, 0.49f, 0.58f, 1.0f}},
    {{1.00f, 0.78f, 0.56f, 1.0f}, {0.82f, 0.52f, 0.28f, 1.0f}, {0.55f, 0.31f, 0.14f, 1.0f}},
};

// The same cup shape as the gold one, in another metal, with the place number's dots on the bowl.
template <int M>
void MetalCup(Canvas& c) {
  const Metal& m = kMetals[M];
  c.Fill(Arc({23, 31}, 12, 90, 180, 6.5f), m.deep);
  c.Fill(Arc({77, 31}, 12, 270, 180, 6.5f), m.deep);
  c.FillPaint(Polygon{{42, 74}, {58, 74}, {54, 56}, {46, 56}}, RankVertical(56, m.mid, 74, m.deep));
  auto bowl = Intersect(Circle({50, 26}, 30), BoxSpan(10, 14, 90, 70));
  c.FillPaint(bowl, RankVertical(14, m.light, 56, m.deep));
  c.Fill(BoxSpan(22, 14, 78, 19, 1.5f), m.light);
  c.Fill(Grow(Star({50, 35}, 11, 4.7f), 1.0f), m.light);
  c.FillPaint(BoxSpan(32, 73, 68, 81, 2), RankVertical(73, m.mid, 81, m.deep));
  c.FillPaint(BoxSpan(25, 80, 75, 91, 3),
              RankVertical(80, Rgba(0.55f, 0.32f, 0.16f, 1.0f), 91, Rgba(0.38f, 0.21f, 0.10f, 1.0f)));
}

// A round badge with a rim: the rank number is written over it by the row.
void Badge(Canvas& c) {
  c.FillPaint(Circle(kRankCentre, 42),
              RankVertical(8, Rgba(0.42f, 0.40f, 0.70f, 1.0f), 92, Rgba(0.22f, 0.20f, 0.46f, 1.0f)));
  c.Fill(InnerStroke(Circle(kRankCentre, 42), 4.0f), Rgba(0.62f, 0.60f, 0.92f, 1.0f));
}

constexpr Rgba kFaces[] = {
    {1.00f, 0.27f, 0.56f, 1.0f}, {0.20f, 0.85f, 1.00f, 1.0f}, {1.00f, 0.80f, 0.22f, 1.0f}, {0.24f, 0.83f, 0.47f, 1.0f},
    {0.62f, 0.45f, 1.00f, 1.0f}, {1.00f, 0.55f, 0.25f, 1.0f}, {0.93f, 0.30f, 0.32f, 1.0f}, {0.40f, 0.62f, 1.00f, 1.0f},
};

// Face I: its colour, and one of four looks (smile, wink, open mouth, shades).
template <int I>
void Avatar(Canvas& c) {
  const Rgba face = kFaces[I];
  c.FillPaint(Circle(kRankCentre, 42),
              RankVertical(8, glm::mix(face, Rgba(1.0f), 0.25f), 92, glm::mix(face, kInk, 0.25f)));
  switch (I % 4) {
    case 0:
      c.Fill(Union(Circle({36, 42}, 6), Circle({64, 42}, 6)), kInk);
      c.Fill(Arc({50, 52}, 18, 25, 130, 6), kInk);
      break;
    case 1:
      c.Fill(Circle({36, 42}, 6), kInk);
      c.Fill(Segment({56, 43}, {72, 43}, 5), kInk);
      c.Fill(Arc({50, 54}, 16, 30, 120, 6), kInk);
      break;
    case 2:
      c.Fill(Union(Circle({36, 40}, 6), Circle({64, 40}, 6)), kInk);
      c.Fill(Ellipse({50, 66}, {10, 8}, 0), kInk);
      break;
    default:
      c.Fill(Union(BoxSpan(22, 36, 46, 48, 4), BoxSpan(54, 36, 78, 48, 4), Segment({44, 40}, {56, 40}, 3)), kInk);
      c.Fill(Segment({38, 66}, {62, 66}, 6), kInk);
      break;
  }
}

}  // namespace

const std::vector<Drawing>& RankingDrawings() {
  static const std::vector<Drawing> table{
      {"cup_silver", MetalCup<0>}, {"cup_bronze", MetalCup<1>}, {"badge", Badge},       {"avatar0", Avatar<0>},
      {"avatar1", Avatar<1>},      {"avatar2", Avatar<2>},      {"avatar3", Avatar<3>}, {"avatar4", Avatar<4>},
      {"avatar5", Avatar<5>},      {"avatar6", Avatar<6>},      {"avatar7", Avatar<7>},
  };
  return table;
}

}  // namespace lb::sprites
