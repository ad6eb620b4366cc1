// Builds the 2D layer of a frame as quads: rounded rectangles (a distance function in the
// shader), images and distance-field glyphs share one vertex format. Each kind of quad has a
// program of its own (a software rasteriser runs every side of a per-pixel branch), so a quad
// joins the latest batch of its kind that nothing drawn since overlaps: the picture is that of
// call order, in few draws.
#pragma once

#include "backends/gl/Font.h"
#include "platform/Render.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace lb {

/// How the fragment shader treats a quad.
enum class UiMode { Rect = 0, Image = 1, Glyph = 2 };

/// One corner of a 2D quad (48 bytes).
struct UiVertex {
  glm::vec2 pos;  // drawable pixels, origin top left
  glm::vec2 uv;
  glm::vec2 local;   // pixels from the rectangle's centre (rect and image corners)
  glm::vec4 params;  // rect/image: half size, radius, outline; glyph: field scale, outline, edge
  uint32_t color;    // RGBA8
  uint32_t outline;  // RGBA8
};

/// Which 2D program draws a quad: plain rectangles (no rounding, no outline), rounded or
/// outlined ones, images, glyphs.
enum class UiKind { Solid = 0, Shape = 1, Image = 2, Glyph = 3 };
inline constexpr int kUiKinds = 4;

/// A run of quads drawn with one call; `image` 0 when none of them samples an image.
struct UiBatch {
  UiKind kind = UiKind::Solid;
  TextureId image = 0;
  int firstQuad = 0;
  int quadCount = 0;
  glm::vec2 boundsMin{0.0f}, boundsMax{0.0f};  // of every quad in it, in drawable pixels
};

class UiBatcher {
public:
  void Clear();
  /// `rotationDegrees` turns the quad counter-clockwise on screen about the rectangle's centre.
  void Rect(glm::vec2 topLeft, glm::vec2 size, const RectStyle& style, float rotationDegrees = 0.0f);
  void Image(TextureId texture, glm::vec2 topLeft, glm::vec2 size, const glm::vec4& tint, float radius,
             const glm::vec4& uv, float rotationDegrees = 0.0f);
  void Text(Font& font, std::string_view text, glm::vec2 anchor, const TextStyle& style);

  /// The quads in draw order, batch after batch.
  const std::vector<UiVertex>& Vertices();
  const std::vector<UiBatch>& Batches();
  int QuadCount() const { return int(staged_.size() / 4); }

private:
  // How many batches back a quad may move; bounds the cost of a long interface.
  static constexpr int kLookBack = 16;

  void Place(UiKind kind, TextureId image, const UiVertex* corners);
  void Order();

  void Quad(TextureId image, glm::vec2 topLeft, glm::vec2 size, const glm::vec4& uv, const glm::vec4& params,
            UiMode mode, const glm::vec4& color, const glm::vec4& outline, float rotationDegrees = 0.0f);
  void Glyphs(glm::vec2 origin, float size, float outline, const glm::vec4& color, const glm::vec4& outlineColor);

  std::vector<UiVertex> staged_;  // in call order
  std::vector<int> quadBatch_;    // the batch of each staged quad
  std::vector<UiVertex> vertices_;
  std::vector<UiBatch> batches_;
  bool ordered_ = true;
  std::vector<GlyphQuad> glyphs_;
  std::vector<float> lineWidths_;
  std::vector<float> lineStartX_;
};

/// Packs a colour in [0, 1] as RGBA8 (red in the lowest byte).
uint32_t PackColor(const glm::vec4& c);

}  // namespace lb
