// The menu's line icons, drawn white on the 100-unit grid so an Image's colour tints them.
// Strokes are 7-11 units wide and every icon keeps inside [6, 94] (about 6 % padding).
#include "engine/SpritesCanvas.h"

namespace lb::sprites {
namespace {

const Rgba kWhite{1.0f};
constexpr Vec kCentre{50.0f, 50.0f};
constexpr float kLine = 7.0f;

// A speaker facing right, its cone's mouth at x = 46 + dx.
auto Speaker(float dx) {
  return Union(BoxSpan(14 + dx, 38, 31 + dx, 62, 3),
               Grow(Polygon{{27 + dx, 38}, {44 + dx, 23}, {44 + dx, 77}, {27 + dx, 62}}, 2.5f));
}

void SoundOn(Canvas& c) {
  const float dx = 2.0f;
  c.Fill(Speaker(dx), kWhite);
  c.Fill(Arc({46 + dx, 50}, 16, -45, 90, kLine), kWhite);
  c.Fill(Arc({46 + dx, 50}, 30, -50, 100, kLine), kWhite);
}

void SoundOff(Canvas& c) {
  const float dx = -4.0f;
  c.Fill(Speaker(dx), kWhite);
  Vec x{72, 50};
  c.Fill(Union(Segment(x + Vec(-12, -12), x + Vec(12, 12), kLine), Segment(x + Vec(12, -12), x + Vec(-12, 12), kLine)),
         kWhite);
}

// Two beamed eighth notes, centred on the grid.
auto Notes() {
  const Vec shift{-2.0f, 4.0f};
  auto heads = Union(Ellipse(Vec(32, 72) + shift, {12, 9}, -20), Ellipse(Vec(70, 64) + shift, {12, 9}, -20));
  auto stems = Union(Segment(Vec(40.5f, 70) + shift, Vec(40.5f, 24) + shift, kLine),
                     Segment(Vec(78.5f, 62) + shift, Vec(78.5f, 16) + shift, kLine));
  auto beam = Polygon{Vec(37, 16) + shift, Vec(82, 8) + shift, Vec(82, 22) + shift, Vec(37, 30) + shift};
  return Union(heads, stems, beam);
}

void MusicOn(Canvas& c) { c.Fill(Notes(), kWhite); }

void MusicOff(Canvas& c) {
  Vec a{16, 16}, b{84, 84};
  // A gap either side of the strike keeps the notes and the line apart at small sizes.
  c.Fill(Subtract(Notes(), Segment(a, b, kLine + 9)), kWhite);
  c.Fill(Segment(a, b, kLine), kWhite);
}

void Settings(Canvas& c) {
  const int teeth = 8;
  const float step = 360.0f / float(teeth);
  auto tooth = Box({0, 0}, {9, 7.5f}, 2.5f);
  // Teeth repeat around the centre: measure against the tooth whose angle is nearest.
  auto ring = [=](Vec p) {
    Vec d = p - kCentre;
    float angle = std::atan2(d.y, d.x) * 180.0f / kPi;
    float nearest = std::round(angle / step) * step;
    return tooth(Rotate(d, -nearest) - Vec(34, 0));
  };
  c.Fill(Subtract(Union(Circle(kCentre, 29), ring), Circle(kCentre, 11.5f)), kWhite);
}

void Leaderboard(Canvas& c) {
  c.Fill(Union(BoxSpan(10, 50, 34, 90, 4), BoxSpan(38, 34, 62, 90, 4), BoxSpan(66, 62, 90, 90, 4)), kWhite);
  c.Fill(Grow(Star({50, 20}, 11, 4.6f), 1.0f), kWhite);
}

void Share(Canvas& c) {
  Vec top{67, 25}, left{31, 50}, bottom{67, 75};
  c.Fill(Union(Segment(left, top, kLine), Segment(left, bottom, kLine)), kWhite);
  c.Fill(Union(Circle(top, 12), Circle(left, 12), Circle(bottom, 12)), kWhite);
}

void Rate(Canvas& c) { c.Fill(InnerStroke(Grow(Star({50, 54}, 41, 18), 3.0f), 8.0f), kWhite); }

void More(Canvas& c) {
  c.Fill(Union(BoxSpan(12, 12, 45, 45, 8), BoxSpan(55, 12, 88, 45, 8), BoxSpan(12, 55, 45, 88, 8),
               BoxSpan(55, 55, 88, 88, 8)),
         kWhite);
}

// The box sits a little right of centre so that the triangle's weight looks centred.
void Play(Canvas& c) { c.Fill(Grow(Polygon{{31, 22}, {31, 78}, {77, 50}}, 6.0f), kWhite); }

void Pause(Canvas& c) { c.Fill(Union(BoxSpan(24, 16, 42, 84, 5), BoxSpan(58, 16, 76, 84, 5)), kWhite); }

void Restart(Canvas& c) {
  const Vec centre{50, 53};
  const float r = 29.0f, from = -25.0f, sweep = 290.0f;
  c.Fill(Arc(centre, r, from, sweep, 9.0f), kWhite);
  // The head sits on the arc's end and points along it (clockwise).
  float endAngle = Radians(from + sweep);
  Vec end = Polar(centre, r, from + sweep);
  Vec along{-std::sin(endAngle), std::cos(endAngle)};
  Vec out{std::cos(endAngle), std::sin(endAngle)};
  c.Fill(Grow(Polygon{end + along * 14.0f, end + out * 13.0f - along * 3.0f, end - out * 13.0f - along * 3.0f}, 1.5f),
         kWhite);
}

void Close(Canvas& c) { c.Fill(Union(Segment({26, 26}, {74, 74}, 11), Segment({74, 26}, {26, 74}, 11)), kWhite); }

void Back(Canvas& c) {
  Vec tip{25, 50};
  c.Fill(Union(Segment(tip, {77, 50}, 10), Segment(tip, {47, 28}, 10), Segment(tip, {47, 72}, 10)), kWhite);
}

void Lock(Canvas& c) {
  auto shackle = Union(Arc({50, 39}, 19, 180, 180, 9), Segment({31, 39}, {31, 48}, 9), Segment({69, 39}, {69, 48}, 9));
  auto keyhole = Union(Circle({50, 60}, 6.5f), BoxSpan(46.5f, 60, 53.5f, 74, 2));
  c.Fill(Union(shackle, Subtract(BoxSpan(20, 43, 80, 88, 9), keyhole)), kWhite);
}

void Video(Canvas& c) {
  c.Fill(Subtract(BoxSpan(8, 22, 92, 78, 13), Grow(Polygon{{43, 38}, {43, 62}, {62, 50}}, 2.0f)), kWhite);
}

}  // namespace

const std::vector<Drawing>& IconDrawings() {
  static const std::vector<Drawing> table{
      {"icon_sound_on", SoundOn},   {"icon_sound_off", SoundOff}, {"icon_music_on", MusicOn},
      {"icon_music_off", MusicOff}, {"icon_settings", Settings},  {"icon_leaderboard", Leaderboard},
      {"icon_share", Share},        {"icon_rate", Rate},          {"icon_more", More},
      {"icon_play", Play},          {"icon_pause", Pause},        {"icon_restart", Restart},
      {"icon_close", Close},        {"icon_back", Back},          {"icon_lock", Lock},
      {"icon_video", Video},
  };
  return table;
}

}  // namespace lb::sprites
