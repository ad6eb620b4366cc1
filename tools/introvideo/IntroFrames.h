// The intro video's pictures, drawn with our own code: a night sky over the two lanes running
// into the distance, beat bars rising beside them and the title fading in. The generator encodes
// them; the windowed test reads the sky colour back from the screen.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace lb::intro {

constexpr int kWidth = 360;
constexpr int kHeight = 640;
constexpr int kFps = 30;
constexpr int kFrames = 90;  // three seconds

/// The sky's colour at height `v` (0 at the top of the picture, 1 at the bottom); it does not
/// change over the clip, so a screenshot at any time shows it.
std::array<uint8_t, 3> SkyColour(float v);

/// Draws picture `index` (0-based) as RGB8, kWidth x kHeight, top-down.
void DrawFrame(int index, std::vector<uint8_t>& rgb);

}  // namespace lb::intro
