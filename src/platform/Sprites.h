// The game's own drawings for the interface (icons, coin, gift, trophy, soft shapes), rasterised
// by our code at any size, so no image file ships with the game. Mostly white shapes that an
// Image's colour tints; the coin, gift, star and cup carry their own colours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lb {

/// Pixels of one sprite: RGBA8, rows top-down, straight (not premultiplied) alpha.
struct SpriteImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

/// Draws sprite `name` into a square of `pixels` x `pixels` (1 to 4096); the same input always
/// gives the same bytes. std::nullopt for an unknown name (the caller logs) or a bad size (logged).
std::optional<SpriteImage> RasterizeSprite(std::string_view name, int pixels);
/// Whether `name` is one of the drawings.
bool HasSprite(std::string_view name);
/// Every drawing's name, in a fixed order; the views point at static storage.
std::vector<std::string_view> SpriteNames();

}  // namespace lb
