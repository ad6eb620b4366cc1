// PNG files from top-down RGBA8 pixels through stb_image_write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace lb {

/// Writes `rgba` (width*height*4 bytes, top-down) as a PNG. The file appears complete or not
/// at all (written beside it, then renamed). False with a reason in `error`.
/// `rgba` (width*height*4 bytes, top-down) encoded as a PNG file's bytes; empty when there are no
/// pixels or they cannot be encoded.
std::string EncodePng(std::span<const uint8_t> rgba, int width, int height);

bool WritePngFile(const std::filesystem::path& path, std::span<const uint8_t> rgba, int width, int height,
                  std::string& error);

}  // namespace lb
