// UiBatcher: quads for rectangles, images and text, merged into as few batches as possible
// without changing what overlapping quads look like.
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
  staged_.clear();
  quadBatch_.clear();
  vertices_.clear();
  batches_.clear();
  ordered_ = true;
}

void UiBatcher::Place(UiKind kind, TextureId image, const UiVertex* corners) {
  glm::vec2 lo = corners[0].pos, hi = corners[0].pos;
  for (int i = 1; i < 4; ++i) {
    lo = glm::min(lo, corners[i].pos);
    hi = glm::max(hi, corners[i].pos);
  }
  // Walking back, the quad may pass a batch it does not overlap: drawn earlier or later, the
  // pixels they do not share come out the same. Boxes that only touch share no pixel centre.
  int target = -1;
  const int last = int(batches_.size()) - 1;
  for (int i = last; i >= 0 && i >= last - kLookBack; --i) {
    const UiBatch& b = batches_[size_t(i)];
    if (b.kind == kind && b.image == image) {
      target = i;
      break;
    }
    const bool overlaps = lo.x < b.boundsMax.x && b.boundsMin.x < hi.x && lo.y < b.boundsMax.y && b.boundsMin.y < hi.y;
    if (overlaps) break;
  }
  if (target < 0) {
    batches_.push_back({kind, image, 0, 0, lo, hi});
    target = last + 1;
  }
  UiBatch& b = batches_[size_t(target)];
  b.quadCount++;
  b.boundsMin = glm::min(b.boundsMin, lo);
  b.boundsMax = glm::max(b.boundsMax, hi);
  if (target != last) ordered_ = false;
  quadBatch_.push_back(target);
  staged_.insert(staged_.end(), corners, corners + 4);
}

void UiBatcher::Order() {
  if (vertices_.size() == staged_.size()) return;
  int first = 0;
  for (UiBatch& b : batches_) {
    b.firstQuad = first;
    first += b.quadCount;
  }
  if (ordered_) {
    vertices_ = staged_;
    return;
  }
  // A counting sort by batch; quads keep their call order within a batch.
  vertices_.resize(staged_.size());
  std::vector<int> next(batches_.size());
  for (size_t i = 0; i < batches_.size(); ++i) next[i] = batches_[i].firstQuad;
  for (size_t q = 0; q < quadBatch_.size(); ++q) {
    const int to = next[size_t(quadBatch_[q])]++;
    std::copy_n(staged_.begin() + std::ptrdiff_t(q * 4), 4, vertices_.begin() + std::ptrdiff_t(to) * 4);
  }
}

const std::vector<UiVertex>& UiBatcher::Vertices() {
  Order();
  return vertices_;
}

const std::vector<UiBatch>& UiBatcher::Batches() {
  Order();
  return batches_;
}

void UiBatcher::Quad(TextureId image, glm::vec2 topLeft, glm::vec2 size, const glm::vec4& uv, const glm::vec4& params,
                     UiMode mode, const glm::vec4& color, const glm::vec4& outline, float rotationDegrees) {
  UiKind kind = UiKind::Glyph;
  if (mode == UiMode::Image) kind = UiKind::Image;
  if (mode == UiMode::Rect) kind = params.z > 0.0f || params.w > 0.0f ? UiKind::Shape : UiKind::Solid;
  const glm::vec2 half = size * 0.5f;
  const uint32_t c = PackColor(color), o = PackColor(outline);
  // The corners turn about the centre; `local` stays unturned, so the shader's rounded corners
  // and outline follow the quad. Pixels run y down, hence the signs of a counter-clockwise turn.
  const float radians = glm::radians(rotationDegrees);
  const float cs = std::cos(radians), sn = std::sin(radians);
  const glm::vec2 centre = topLeft + half;
  const glm::vec2 unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  UiVertex corners[4];
  for (int i = 0; i < 4; ++i) {
    const glm::vec2 k = unit[i];
    glm::vec2 t(uv.x + (uv.z - uv.x) * k.x, uv.y + (uv.w - uv.y) * k.y);
    const glm::vec2 d = size * k - half;
    const glm::vec2 turned(d.x * cs + d.y * sn, -d.x * sn + d.y * cs);
    corners[i] = {centre + turned, t, d, params, c, o};
  }
  Place(kind, mode == UiMode::Image ? image : 0, corners);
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
