// lb_icons --out DIR: the desktop icon at the sizes desktops look for, drawn by the game's own
// sprite code, as DIR/hicolor/NxN/apps/lanebeat.png (the layout of an icon theme, so the folder
// installs as it is).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC  // libstb.so carries the same symbols; keep ours private
#include <stb_image_write.h>

#include "platform/Sprites.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--out") {
    std::fprintf(stderr, "usage: lb_icons --out DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[2];
  for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
    auto icon = lb::RasterizeSprite("app_icon", size);
    if (!icon) return 1;
    const std::string edge = std::to_string(size);
    std::filesystem::path dir = out / "hicolor" / (edge + "x" + edge) / "apps";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
      std::fprintf(stderr, "lb_icons: cannot make %s: %s\n", dir.c_str(), error.message().c_str());
      return 1;
    }
    std::filesystem::path file = dir / "lanebeat.png";
    if (!stbi_write_png(file.c_str(), icon->width, icon->height, 4, icon->rgba.data(), icon->width * 4)) {
      std::fprintf(stderr, "lb_icons: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
