// Drawing of the intro's pictures: everything is plain arithmetic on an RGB buffer.
#include "IntroFrames.h"

#include <algorithm>
#include <cmath>

namespace lb::intro {

namespace {

using Rgb = std::array<uint8_t, 3>;

uint8_t Mix(uint8_t a, uint8_t b, float t) { return uint8_t(std::lround(a + (b - a) * std::clamp(t, 0.0f, 1.0f))); }
Rgb Mix(Rgb a, Rgb b, float t) { return {Mix(a[0], b[0], t), Mix(a[1], b[1], t), Mix(a[2], b[2], t)}; }

// A 5x7 font of the title's letters, one row a byte (bit 4 at the left).
struct Glyph {
  char c;
  uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
};

const Glyph* Find(char c) {
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;
}

class Canvas {
public:
  explicit Canvas(std::vector<uint8_t>& rgb) : rgb_(rgb) { rgb_.assign(std::size_t(kWidth) * kHeight * 3, 0); }
  void Blend(int x, int y, Rgb c, float alpha) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || alpha <= 0.0f) return;
    uint8_t* p = &rgb_[(std::size_t(y) * kWidth + std::size_t(x)) * 3];
    for (int k = 0; k < 3; ++k) p[k] = Mix(p[k], c[std::size_t(k)], alpha);
  }
  void Fill(int x0, int y0, int x1, int y1, Rgb c, float alpha = 1.0f) {
    for (int y = std::max(y0, 0); y < std::min(y1, kHeight); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x) Blend(x, y, c, alpha);
  }
  void Text(const char* text, int centreX, int top, int scale, Rgb c, float alpha) {
    int n = 0;
    for (const char* t = text; *t; ++t) ++n;
    int x = centreX - (n * 6 - 1) * scale / 2;
    for (const char* t = text; *t; ++t, x += 6 * scale) {
      const Glyph* g = Find(*t);
      if (!g) continue;
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (g->rows[row] & (0x10 >> col))
            Fill(x + col * scale, top + row * scale, x + (col + 1) * scale, top + (row + 1) * scale, c, alpha);
    }
  }

private:
  std::vector<uint8_t>& rgb_;
};

constexpr int kHorizon = kHeight * 45 / 100;

}  // namespace

std::array<uint8_t, 3> SkyColour(float v) {
  return Mix(Rgb{24, 16, 72}, Rgb{196, 64, 150}, v / (float(kHorizon) / kHeight));
}

void DrawFrame(int index, std::vector<uint8_t>& rgb) {
  Canvas canvas(rgb);
  const float t = float(index) / kFps;
  for (int y = 0; y < kHorizon; ++y) canvas.Fill(0, y, kWidth, y + 1, SkyColour((y + 0.5f) / kHeight));
  // The ground, and the two lanes narrowing to a point on the horizon.
  canvas.Fill(0, kHorizon, kWidth, kHeight, Rgb{18, 10, 36});
  const float cx = kWidth * 0.5f;
  for (int y = kHorizon; y < kHeight; ++y) {
    const float depth = float(y - kHorizon) / float(kHeight - kHorizon);  // 0 far, 1 near
    const float half = 8.0f + depth * kWidth * 0.55f;
    // Stripes rush towards the viewer, four a second: the course moving under the runner.
    const float z = 1.0f / std::max(depth, 0.02f);
    const bool stripe = std::fmod(z * 2.0f - t * 8.0f + 100.0f, 2.0f) < 1.0f;
    const Rgb lane = stripe ? Rgb{70, 200, 230} : Rgb{40, 120, 170};
    canvas.Fill(int(cx - half), y, int(cx - 2.0f), y + 1, lane);
    canvas.Fill(int(cx + 2.0f), y, int(cx + half), y + 1, Mix(lane, Rgb{230, 90, 200}, 0.5f));
  }
  // Beat bars on both sides, two beats a second.
  const float beat = 0.5f + 0.5f * std::cos(t * 2.0f * 3.14159265f * 2.0f);
  for (int i = 0; i < 5; ++i) {
    const float h = (30.0f + 18.0f * float((i * 7) % 5)) * (0.4f + 0.6f * beat);
    const int x = 12 + i * 14;
    canvas.Fill(x, int(kHorizon - h), x + 10, kHorizon, Rgb{255, 210, 90}, 0.85f);
    canvas.Fill(kWidth - x - 10, int(kHorizon - h), kWidth - x, kHorizon, Rgb{255, 210, 90}, 0.85f);
  }
  // The runner, hopping between the lanes on the beat.
  const float side = std::sin(t * 3.14159265f * 2.0f) > 0.0f ? -1.0f : 1.0f;
  const int rx = int(cx + side * kWidth * 0.16f);
  const int ry = kHeight - 150 - int(40.0f * std::fabs(std::sin(t * 3.14159265f * 2.0f)));
  canvas.Fill(rx - 14, ry - 40, rx + 14, ry, Rgb{250, 250, 250});
  canvas.Fill(rx - 8, ry - 34, rx + 8, ry - 26, Rgb{30, 30, 60});
  // The title fades in over the first second and stays.
  canvas.Text("LANEBEAT", kWidth / 2, kHeight * 17 / 100, 6, Rgb{255, 255, 255}, std::min(t, 1.0f));
}

}  // namespace lb::intro
