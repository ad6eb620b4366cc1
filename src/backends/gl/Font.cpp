// Font: stb_truetype loading, distance-field baking into a shelf-packed atlas, and layout.
#include "backends/gl/Font.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC  // libstb.so carries the same symbols; keep ours private to this file
#include <stb_truetype.h>

#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace lb {

// Turns text into glyph quads by decoding UTF-8, looking each code point up in a cache and moving
// a pen along the line. Load must succeed first; it resets the cache and the atlas together, and
// without it layout gives no quads and measuring gives zero. Metrics are cached when a character
// is first met, but its bitmap is baked only for layout or prebaking, so measuring takes no atlas
// space. Lengths are cached in base pixels and scaled to the asked size on use.
struct Font::Impl {
  // The parsed info points into these bytes, so they must stay unchanged for as long as it is
  // used.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float scale = 0.0f;  // font units to base pixels
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr can delete Impl only where the type is complete.
Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

void Font::Prebake(std::string_view text) {
  if (!loaded_) return;
  for (size_t i = 0; i < text.size();) GlyphFor(NextCodepoint(text, i), true);
}

bool Font::Load(const std::filesystem::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string();
    return false;
  }
  // Built aside, so a failed load leaves the font already in use untouched.
  auto fresh = std::make_unique<Impl>();
  fresh->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  int offset = stbtt_GetFontOffsetForIndex(fresh->data.data(), 0);
  if (fresh->data.size() < 12 || offset < 0 || !stbtt_InitFont(&fresh->info, fresh->data.data(), offset)) {
    error = path.string() + " is not a TrueType font";
    return false;
  }
  fresh->scale = stbtt_ScaleForPixelHeight(&fresh->info, kBasePixels);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&fresh->info, &ascent, &descent, &gap);
  impl_ = std::move(fresh);
  ascent_ = float(ascent) * impl_->scale;
  // Descent is negative below the baseline, so subtracting it adds: 1900, -500 and gap 100 at
  // scale 0.02 give 50 base pixels.
  lineHeight_ = float(ascent - descent + gap) * impl_->scale;
  glyphs_.clear();
  atlas_.assign(size_t(kAtlasSize) * kAtlasSize, 0);
  shelfX_ = shelfY_ = 1;
  shelfHeight_ = 0;
  dirty_ = true;
  loaded_ = true;
  return true;
}

float Font::LineHeight(float size) const { return lineHeight_ * size / kBasePixels; }

// A negative width means the bitmap was never tried, zero that there is none to draw. The returned
// reference survives later insertions, as unordered_map does not move its elements.
const Font::Glyph& Font::GlyphFor(uint32_t codepoint, bool bake) const {
  auto [it, inserted] = glyphs_.try_emplace(codepoint);
  Glyph& g = it->second;
  if (inserted) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, int(codepoint), &advance, &bearing);
    g.advance = float(advance) * impl_->scale;
    g.size = glm::vec2(-1.0f);  // bitmap not made yet
  }
  if (bake && g.size.x < 0.0f) Bake(codepoint, g);
  return g;
}

void Font::Bake(uint32_t codepoint, Glyph& glyph) const {
  int w = 0, h = 0, xoff = 0, yoff = 0;
  unsigned char* sdf = stbtt_GetCodepointSDF(&impl_->info, impl_->scale, int(codepoint), kPadding,
                                             (unsigned char)kOnEdge, kDistScale, &w, &h, &xoff, &yoff);
  // Set before the early returns, so a blank or unplaced glyph is not tried again.
  glyph.size = glm::vec2(0.0f);
  if (!sdf) return;  // nothing to draw (a space)
  // At x = 1000 a glyph 30 wide needs 1031 columns, so it starts a new shelf under the tallest
  // glyph of this one.
  if (shelfX_ + w + 1 > kAtlasSize) {
    shelfX_ = 1;
    shelfY_ += shelfHeight_ + 1;
    shelfHeight_ = 0;
  }
  if (shelfY_ + h + 1 > kAtlasSize) {
    stbtt_FreeSDF(sdf, nullptr);
    if (!atlasFullLogged_) Log::Warning("text: the glyph atlas is full; new characters are not drawn");
    atlasFullLogged_ = true;
    return;
  }
  for (int row = 0; row < h; ++row)
    std::copy_n(sdf + size_t(row) * w, w, atlas_.begin() + size_t(shelfY_ + row) * kAtlasSize + shelfX_);
  stbtt_FreeSDF(sdf, nullptr);
  const float inv = 1.0f / float(kAtlasSize);
  glyph.offset = glm::vec2(float(xoff), float(yoff));
  glyph.size = glm::vec2(float(w), float(h));
  glyph.uv = glm::vec4(float(shelfX_) * inv, float(shelfY_) * inv, float(shelfX_ + w) * inv, float(shelfY_ + h) * inv);
  glyph.baked = true;
  shelfX_ += w + 1;
  shelfHeight_ = std::max(shelfHeight_, h);
  dirty_ = true;
}

float Font::Kern(uint32_t a, uint32_t b) const {
  return float(stbtt_GetCodepointKernAdvance(&impl_->info, int(a), int(b))) * impl_->scale;
}

void Font::Layout(std::string_view text, float size, std::vector<GlyphQuad>& quads, std::vector<float>& lineWidths) {
  quads.clear();
  lineWidths.clear();
  if (!loaded_) return;
  const float s = size / kBasePixels;
  float penX = 0.0f, baseline = ascent_ * s;
  // Zero means no left neighbour, so no kerning is applied at the start of a line.
  uint32_t prev = 0;
  int line = 0;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = NextCodepoint(text, i);
    if (cp == '\n') {
      ++line;
      lineWidths.push_back(penX);
      penX = 0.0f;
      baseline += lineHeight_ * s;
      prev = 0;
      continue;
    }
    if (prev) penX += Kern(prev, cp) * s;
    const Glyph& g = GlyphFor(cp, true);
    // A glyph without a bitmap gives no quad but still moves the pen.
    if (g.baked) quads.push_back({glm::vec2(penX, baseline) + g.offset * s, g.size * s, g.uv, line});
    penX += g.advance * s;
    prev = cp;
  }
  // The last line has no newline to close it; "a\n" therefore gives two widths, the second 0.
  lineWidths.push_back(penX);
}

glm::vec2 Font::Measure(std::string_view text, float size) const {
  if (!loaded_ || text.empty()) return glm::vec2(0.0f);
  const float s = size / kBasePixels;
  float widest = 0.0f, penX = 0.0f;
  int lines = 1;
  uint32_t prev = 0;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = NextCodepoint(text, i);
    if (cp == '\n') {
      ++lines;
      penX = 0.0f;
      prev = 0;
      continue;
    }
    if (prev) penX += Kern(prev, cp) * s;
    penX += GlyphFor(cp, false).advance * s;
    widest = std::max(widest, penX);
    prev = cp;
  }
  return {widest, float(lines) * lineHeight_ * s};
}

// Needs i < text.size(). At least one byte is consumed per call, so callers' loops end.
uint32_t NextCodepoint(std::string_view text, size_t& i) {
  constexpr uint32_t kReplacement = 0xFFFD;
  auto byte = [&](size_t k) { return uint32_t(static_cast<unsigned char>(text[k])); };
  uint32_t c = byte(i++);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0 || c >= 0xF8) return kReplacement;
  // Keeps the lead byte's payload: E2 82 AC starts as 2, then becomes 0x82 and finally 0x20AC.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so decoding resumes with it as a new lead byte.
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

}  // namespace lb
