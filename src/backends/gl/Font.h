// A TrueType font through stb_truetype, its glyphs baked on first use as signed distance
// fields into one 1024x1024 atlas, so one atlas serves every text size and gives outlines and
// shadows for free. Layout of UTF-8 text into glyph quads, and measuring, live here too.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lb {

/// A glyph quad of laid-out text: pixels relative to the layout's origin, atlas uv.
struct GlyphQuad {
  glm::vec2 topLeft;
  glm::vec2 size;
  glm::vec4 uv;  // u0, v0, u1, v1
  int line;      // index of its line (x is from that line's start)
};

class Font {
public:
  static constexpr int kAtlasSize = 1024;
  static constexpr float kBasePixels = 48.0f;              // glyphs are baked at this height
  static constexpr int kPadding = 8;                       // distance field reach, in base pixels
  static constexpr float kOnEdge = 128.0f;                 // field value on the outline
  static constexpr float kDistScale = kOnEdge / kPadding;  // field units per base pixel

  Font();
  ~Font();
  Font(Font&&) noexcept;
  Font& operator=(Font&&) noexcept;
  /// Reads a font file; false with a reason in `error` when it is missing or not a TrueType font.
  bool Load(const std::filesystem::path& path, std::string& error);
  bool Loaded() const { return loaded_; }

  /// Lays out `text` at `size` pixels with its first line's top at y = 0 and each line
  /// starting at x = 0; `lineWidths` gets each line's width. Bakes missing glyphs.
  void Layout(std::string_view text, float size, std::vector<GlyphQuad>& quads, std::vector<float>& lineWidths);
  /// Width of the widest line and height of all lines at `size` pixels.
  glm::vec2 Measure(std::string_view text, float size) const;
  float LineHeight(float size) const;
  /// Bakes the glyphs of `text` now (needs no GL), so that drawing it later bakes nothing.
  void Prebake(std::string_view text);

  /// The atlas (R8, kAtlasSize squared) and whether it changed since the last MarkUploaded.
  const std::vector<uint8_t>& Atlas() const { return atlas_; }
  bool AtlasDirty() const { return dirty_; }
  void MarkUploaded() { dirty_ = false; }

private:
  struct Glyph {
    float advance = 0.0f;    // base pixels
    glm::vec2 offset{0.0f};  // bitmap top-left from the pen on the baseline, base pixels
    glm::vec2 size{0.0f};    // bitmap size, base pixels
    glm::vec4 uv{0.0f};
    bool baked = false;  // has a bitmap in the atlas (space and the like do not)
  };
  struct Impl;

  const Glyph& GlyphFor(uint32_t codepoint, bool bake) const;
  void Bake(uint32_t codepoint, Glyph& glyph) const;
  float Kern(uint32_t a, uint32_t b) const;

  std::unique_ptr<Impl> impl_;
  bool loaded_ = false;
  float ascent_ = 0.0f, lineHeight_ = 0.0f;  // base pixels
  // Baking is a cache: measuring (const) may fill metrics, drawing fills bitmaps.
  mutable std::unordered_map<uint32_t, Glyph> glyphs_;
  mutable std::vector<uint8_t> atlas_;
  mutable bool dirty_ = false;
  mutable bool atlasFullLogged_ = false;
  mutable int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
};

/// Decodes one UTF-8 code point at `i` and advances it; bad bytes give U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i);

}  // namespace lb
