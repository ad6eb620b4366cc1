// WritePngFile: stb_image_write's implementation lives in this file only.
#include "backends/gl/PngWriter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC  // libstb.so carries the same symbols; keep ours private
#include <stb_image_write.h>

#include <system_error>

namespace lb {

// Encodes to a temporary sibling first, so a failed encode leaves any earlier file at `path`
// untouched.
bool WritePngFile(const std::filesystem::path& path, std::span<const uint8_t> rgba, int width, int height,
                  std::string& error) {
  // The signs are tested before the casts, which would turn negatives huge; a 2x3 image needs
  // exactly 24 bytes.
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
    error = "no pixels to write";
    return false;
  }
  std::filesystem::path partial = path;
  // "a.png" becomes "a.png.partial" in the same directory, so the rename need not cross
  // filesystems.
  partial += ".partial";
  if (!stbi_write_png(partial.c_str(), width, height, 4, rgba.data(), width * 4)) {
    // The partial file may not exist, so the removal's result is dropped.
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    error = "cannot write " + path.string();
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    std::filesystem::remove(partial, ec);
    error = "cannot write " + path.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace lb
