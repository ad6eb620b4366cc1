// WritePngFile: stb_image_write's implementation lives in this file only.
#include "backends/gl/PngWriter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC  // libstb.so carries the same symbols; keep ours private
#include <stb_image_write.h>

#include <string>

#include "platform/Files.h"

namespace lb {

std::string EncodePng(std::span<const uint8_t> rgba, int width, int height) {
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return {};
  std::string png;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) return {};
  return png;
}

bool WritePngFile(const std::filesystem::path& path, std::span<const uint8_t> rgba, int width, int height,
                  std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
    error = "no pixels to write";
    return false;
  }
  // Encoded in memory, then written whole through the one helper that never follows a link
  // left at the temporary name.
  const std::string png = EncodePng(rgba, width, height);
  if (png.empty()) {
    error = "cannot encode " + path.string();
    return false;
  }
  std::string why;
  if (!WriteFileWhole(path, png, ".partial", why)) {
    error = "cannot write " + path.string() + ": " + why;
    return false;
  }
  return true;
}

}  // namespace lb
