// UiBatcher: quads for rectangles, images and text, merged into as few batches as possible.
#include "backends/gl/UiBatcher.h"

#include <glm/common.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>

namespace lb {

uint32_t PackColor(const glm::vec4& c) {
  glm::vec4 v = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
  return uint32_t(v.r) | (uint32_t(v.g) << 8) | (uint32_t(v.b) << 16) | (uint32_t(v.a) << 24);
}

void UiBatcher::Clear() {
  vertices_.clear();
  batches_.clear();
}

void UiBatcher::Quad(TextureId image, glm::vec2 topLeft, glm::vec2 size, const glm::vec4& uv, const glm::vec4& params,
                     UiMode mode, const glm::vec4& color, const glm::vec4& outline, float rotationDegrees) {
  // Quads without an image join any batch; an image joins a batch of the same or no image.
  bool join = !batches_.empty() && (image == 0 || batches_.back().image == 0 || batches_.back().image == image);
  if (!join) batches_.push_back({image, QuadCount(), 0});
  if (image != 0) batches_.back().image = image;
  batches_.back().quadCount++;

  const glm::vec2 half = size * 0.5f;
  const uint32_t c = PackColor(color), o = PackColor(outline);
  const float m = float(int(mode));
  // The corners turn about the centre; `local` stays unturned, so the shader's rounded corners
  // and outline follow the quad. Pixels run y down, hence the signs of a counter-clockwise turn.
  const float radians = glm::radians(rotationDegrees);
  const float cs = std::cos(radians), sn = std::sin(radians);
  const glm::vec2 centre = topLeft + half;
  const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (glm::vec2 k : corners) {
    glm::vec2 t(uv.x + (uv.z - uv.x) * k.x, uv.y + (uv.w - uv.y) * k.y);
    const glm::vec2 d = size * k - half;
    const glm::vec2 turned(d.x * cs + d.y * sn, -d.x * sn + d.y * cs);
    vertices_.push_back({centre + turned, t, d, params, m, c, o});
  }
}

void UiBatcher::Rect(glm::vec2 topLeft, glm::vec2 size, const RectStyle& style, float rotationDegrees) {
  if (size.x <= 0.0f || size.y <= 0.0f) return;
  glm::vec2 half = size * 0.5f;
  float radius = std::clamp(style.cornerRadius, 0.0f, std::min(half.x, half.y));
  float outline = style.outlineWidth > 0.0f ? style.outlineWidth : 0.0f;
  Quad(0, topLeft, size, glm::vec4(0.0f), glm::vec4(half, radius, outline), UiMode::Rect, style.color,
       style.outlineColor, rotationDegrees);
}

void UiBatcher::Image(TextureId texture, glm::vec2 topLeft, glm::vec2 size, const glm::vec4& tint, float radius,
                      const glm::vec4& uv, float rotationDegrees) {
  if (size.x <= 0.0f || size.y <= 0.0f || texture == 0) return;
  glm::vec2 half = size * 0.5f;
  float r = std::clamp(radius, 0.0f, std::min(half.x, half.y));
  Quad(texture, topLeft, size, uv, glm::vec4(half, r, 0.0f), UiMode::Image, tint, glm::vec4(0.0f), rotationDegrees);
}

void UiBatcher::Glyphs(glm::vec2 origin, float size, float outline, const glm::vec4& color,
                       const glm::vec4& outlineColor) {
  // The field value 0..1 maps to base pixels as (v - edge) * 255 / kDistScale; scale to screen.
  float scale = 255.0f / Font::kDistScale * size / Font::kBasePixels;
  glm::vec4 params(scale, outline, Font::kOnEdge / 255.0f, 0.0f);
  for (const GlyphQuad& g : glyphs_) {
    glm::vec2 at = origin + glm::vec2(lineStartX_[size_t(g.line)], 0.0f) + g.topLeft;
    Quad(0, at, g.size, g.uv, params, UiMode::Glyph, color, outlineColor);
  }
}

void UiBatcher::Text(Font& font, std::string_view text, glm::vec2 anchor, const TextStyle& style) {
  if (text.empty() || style.size <= 0.0f || !font.Loaded()) return;
  font.Layout(text, style.size, glyphs_, lineWidths_);
  const float lineHeight = font.LineHeight(style.size);
  const float blockHeight = lineHeight * float(lineWidths_.size());
  float top = anchor.y;
  if (style.valign == TextVAlign::Middle) top -= blockHeight * 0.5f;
  if (style.valign == TextVAlign::Bottom) top -= blockHeight;
  // Each line is aligned on its own.
  lineStartX_.clear();
  for (float width : lineWidths_) {
    float x = 0.0f;
    if (style.align == TextAlign::Center) x = -width * 0.5f;
    if (style.align == TextAlign::Right) x = -width;
    lineStartX_.push_back(x);
  }
  // The field reaches kPadding base pixels beyond the glyph; the outline cannot go further.
  float reach = Font::kPadding * style.size / Font::kBasePixels - 1.0f;
  float outline = std::clamp(style.outlineWidth, 0.0f, std::max(reach, 0.0f));
  glm::vec2 origin(anchor.x, top);
  if (style.shadowOffset != glm::vec2(0.0f))
    Glyphs(origin + style.shadowOffset, style.size, outline, style.shadowColor, style.shadowColor);
  Glyphs(origin, style.size, outline, style.color, style.outlineColor);
}

}  // namespace lb
