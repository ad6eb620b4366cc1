// lb_sprite_sheet [--out FILE] [--size N] [--only NAME]: every sprite (or one) twice, on a dark cell (white, as drawn)
// and on a light cell (tinted the way an Image tints it), in one PNG; then the time each takes
// to rasterise at 256 px.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC  // libstb.so carries the same symbols; keep ours private
#include <stb_image_write.h>

#include "platform/Sprites.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Pixels are packed RGB in row order with no padding between rows. Neither method clips, so the
// caller must keep cells inside width by height. Draw blends with what is already there, so the
// cell must be filled first.
struct Sheet {
  int width, height;
  std::vector<uint8_t> rgb;
  void FillCell(int x0, int y0, int size, uint8_t shade) {
    for (int y = y0; y < y0 + size; ++y)
      for (int x = x0; x < x0 + size; ++x)
        for (int k = 0; k < 3; ++k) rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3 + std::size_t(k)] = shade;
  }
  // Source-over of straight-alpha pixels, multiplied by `tint` as an Image would.
  void Draw(const lb::SpriteImage& s, int x0, int y0, const float tint[3]) {
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        const uint8_t* p = &s.rgba[(std::size_t(y) * std::size_t(s.width) + std::size_t(x)) * 4];
        float a = float(p[3]) / 255.0f;
        uint8_t* d = &rgb[(std::size_t(y0 + y) * std::size_t(width) + std::size_t(x0 + x)) * 3];
        // Tint factors within 0..1 keep the sum inside a byte, and the 0.5 rounds because the cast
        // truncates. White at alpha 128 over 0x22 gives 128 + 16.9 + 0.5, stored as 145.
        for (int k = 0; k < 3; ++k) d[k] = uint8_t(float(p[k]) * tint[k] * a + float(d[k]) * (1.0f - a) + 0.5f);
      }
  }
};

// Mean wall-clock time over 20 runs; the images are thrown away.
double MillisecondsAt256(std::string_view name) {
  const int runs = 20;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) lb::RasterizeSprite(name, 256);
  std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / runs;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = "sprites.png";
  int size = 128;
  std::string only;
  for (int i = 1; i < argc; i += 2) {
    std::string_view flag = argv[i];
    // An empty flag matches no branch below, so usage is printed before argv[i + 1] is used.
    if (i + 1 >= argc) flag = "";  // a flag without its value
    if (flag == "--out") out = argv[i + 1];
    else if (flag == "--size") size = std::atoi(argv[i + 1]);
    else if (flag == "--only") only = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: lb_sprite_sheet [--out FILE] [--size N] [--only NAME]\n");
      return 2;
    }
  }
  // Text that is not a number becomes 0 in atoi and is refused here too. The minimum of 8 keeps
  // the padding at one pixel or more.
  if (size < 8 || size > 1024) {
    std::fprintf(stderr, "lb_sprite_sheet: --size must be 8..1024\n");
    return 2;
  }
  auto names = lb::SpriteNames();
  if (!only.empty()) {
    if (!lb::HasSprite(only)) {
      std::fprintf(stderr, "lb_sprite_sheet: no sprite named %s\n", only.c_str());
      return 2;
    }
    names = {only};
  }
  // Each sprite takes two cells side by side. At size 128, pad is 16 and cell 144, so four columns
  // make a sheet 1168 wide, with the extra pad closing the right edge.
  const int columns = std::min<int>(4, int(names.size())), pad = size / 8, cell = size + pad;
  // Rounds up: 9 sprites in 4 columns need 3 rows.
  const int rows = int(names.size() + columns - 1) / columns;
  Sheet sheet{columns * 2 * cell + pad, rows * cell + pad, {}};
  sheet.rgb.assign(std::size_t(sheet.width) * std::size_t(sheet.height) * 3, 0x50);
  const float white[3] = {1, 1, 1}, blue[3] = {0.15f, 0.35f, 0.8f};
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto sprite = lb::RasterizeSprite(names[i], size);
    if (!sprite) return 1;
    // At size 128 with four columns, sprite 5 lands at x 304, y 160, and its light copy at x 448.
    int x = pad + int(i % columns) * 2 * cell, y = pad + int(i / columns) * cell;
    sheet.FillCell(x, y, size, 0x22);
    sheet.Draw(*sprite, x, y, white);
    sheet.FillCell(x + cell, y, size, 0xEE);
    sheet.Draw(*sprite, x + cell, y, names[i].starts_with("icon_") ? blue : white);
    // Timing ignores --size and rasterises the sprite again.
    std::printf("%-18s row %d col %d  %.3f ms at 256 px\n", std::string(names[i]).c_str(), int(i) / columns,
                int(i) % columns, MillisecondsAt256(names[i]));
  }
  if (!stbi_write_png(out.c_str(), sheet.width, sheet.height, 3, sheet.rgb.data(), sheet.width * 3)) {
    std::fprintf(stderr, "lb_sprite_sheet: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s\n", out.c_str());
  return 0;
}
