// lb_page_picture --out FILE [--width W --height H]: draws the privacy page's banner (two
// running lanes under a night sky and a shield with a tick) and writes it as a JPEG. Run at
// build time; the picture is not kept in the source tree.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC  // libstb.so carries the same symbols; keep ours private
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Colour {
  float r, g, b;
};

Colour Mix(Colour a, Colour b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

float Smooth(float edge, float d) { return std::clamp(0.5f - d / edge, 0.0f, 1.0f); }

// Distance to the shield's outline (negative inside), in units of the shield's half width.
float ShieldDistance(float x, float y) {
  // A rounded top part and a point at the bottom: the union of a box and a rotated square.
  const float box = std::max(std::fabs(x) - 1.0f, std::fabs(y + 0.35f) - 0.65f);
  const float diag = (std::fabs(x) + (y - 0.3f) * 0.9f) - 1.0f;
  const float lower = std::max(diag, -(y - 0.3f));
  return std::min(box, lower);
}

// Distance to the tick: two thick segments.
float Segment(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  int width = 720, height = 360;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (a == "--width" && i + 1 < argc) width = std::atoi(argv[++i]);
    else if (a == "--height" && i + 1 < argc) height = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: lb_page_picture --out FILE [--width W] [--height H]\n");
      return 2;
    }
  }
  if (out.empty() || width < 16 || height < 16 || width > 4096 || height > 4096) {
    std::fprintf(stderr, "lb_page_picture: needs --out FILE and a size from 16 to 4096\n");
    return 2;
  }
  const Colour skyTop{0.05f, 0.04f, 0.16f}, skyLow{0.32f, 0.12f, 0.42f}, lane{0.2f, 0.85f, 1.0f};
  const Colour gold{1.0f, 0.8f, 0.22f}, goldDark{0.78f, 0.5f, 0.1f}, tick{0.2f, 0.75f, 0.42f};
  std::vector<unsigned char> rgb(std::size_t(width) * std::size_t(height) * 3);
  const float cx = float(width) * 0.5f, cy = float(height) * 0.46f, unit = float(height) * 0.3f;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float fy = float(y) / float(height - 1);
      Colour c = Mix(skyTop, skyLow, fy * fy);
      // Two lanes running to the horizon at 60 % height, each edge a glowing line.
      if (fy > 0.6f) {
        const float depth = (fy - 0.6f) / 0.4f;
        for (float edge : {-1.0f, 0.0f, 1.0f}) {
          const float ex = cx + edge * depth * float(width) * 0.45f;
          const float glow = std::exp(-std::fabs(float(x) - ex) / (1.0f + 3.0f * depth));
          c = Mix(c, lane, glow * 0.8f * depth);
        }
      }
      // The shield, gold with a darker rim, and the tick on it.
      const float sx = (float(x) - cx) / unit, sy = (float(y) - cy) / unit;
      const float d = ShieldDistance(sx * 1.25f, sy);
      const float px = 1.0f / unit;
      c = Mix(c, goldDark, Smooth(px * 2.0f, d));
      c = Mix(c, gold, Smooth(px * 2.0f, d + 0.12f));
      const float t = std::min(Segment(sx, sy, -0.42f, 0.0f, -0.12f, 0.32f), Segment(sx, sy, -0.12f, 0.32f, 0.45f, -0.32f));
      c = Mix(c, tick, Smooth(px * 2.0f, t - 0.11f) * Smooth(px * 2.0f, d + 0.12f));
      unsigned char* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
      p[0] = (unsigned char)(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
      p[1] = (unsigned char)(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
      p[2] = (unsigned char)(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
  if (!stbi_write_jpg(out.c_str(), width, height, 3, rgb.data(), 88)) {
    std::fprintf(stderr, "lb_page_picture: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
