// The tables of what a name may not hold: Unicode's format characters (category Cf) and the
// other characters that draw as nothing, and the spaces of every script.
#include "platform/ShownText.h"

#include <cstdint>

namespace lb {
namespace {

struct Range {
  uint32_t first, last;
};

// Format characters (Cf, Unicode 15) and the invisible characters of other categories: the
// combining grapheme joiner, Hangul and Khmer fillers, Mongolian selectors, line separators,
// noncharacters.
constexpr Range kHidden[] = {
    {0x00ad, 0x00ad},   {0x034f, 0x034f},   {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},
    {0x070f, 0x070f},   {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x115f, 0x1160},   {0x17b4, 0x17b5},
    {0x180b, 0x180f},   {0x200b, 0x200f},   {0x2028, 0x202e},   {0x2060, 0x206f},   {0x3164, 0x3164},
    {0xfdd0, 0xfdef},   {0xfeff, 0xfeff},   {0xffa0, 0xffa0},   {0xfff9, 0xfffb},   {0xfffe, 0xffff},
    {0x110bd, 0x110bd}, {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a},
    {0xe0000, 0xe007f},
};

// Variation selectors pick how the character before them is drawn (an emoji's colour form): one
// right after a visible character is part of it; anywhere else it draws nothing.
constexpr Range kSelectors[] = {{0xfe00, 0xfe0f}, {0xe0100, 0xe01ef}};

// Space separators (Zs) and the blank braille pattern, which draws as a space.
constexpr Range kBlank[] = {{0x0020, 0x0020}, {0x00a0, 0x00a0}, {0x1680, 0x1680}, {0x2000, 0x200a},
                            {0x202f, 0x202f}, {0x205f, 0x205f}, {0x2800, 0x2800}, {0x3000, 0x3000}};

template <std::size_t N>
bool In(const Range (&table)[N], uint32_t cp) {
  for (const Range& r : table)
    if (cp >= r.first && cp <= r.last) return true;
  return false;
}

// Decodes the UTF-8 sequence at text[i]: its code point and length, or false when it is not one
// (a bad lead or continuation byte, cut short, overlong, a surrogate, past U+10FFFF).
bool Decode(std::string_view text, std::size_t i, uint32_t& cp, std::size_t& len) {
  const auto c = static_cast<unsigned char>(text[i]);
  len = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
  if (len == 0 || i + len > text.size()) return false;
  cp = len == 1 ? c : len == 2 ? (c & 0x1fu) : len == 3 ? (c & 0x0fu) : (c & 0x07u);
  for (std::size_t k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(text[i + k]);
    if ((cc & 0xc0) != 0x80) return false;
    cp = (cp << 6) | (cc & 0x3fu);
  }
  static const uint32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
  return cp >= kMinForLength[len] && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff);
}

bool IsBlank(uint32_t cp) { return cp == '\t' || In(kBlank, cp); }

}  // namespace

ShownTextFault CheckShownText(std::string_view text, std::size_t minChars, std::size_t maxChars) {
  std::size_t chars = 0;
  bool allBlank = true;
  bool afterVisible = false;
  for (std::size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    std::size_t len = 0;
    if (!Decode(text, i, cp, len)) return ShownTextFault::NotText;
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return ShownTextFault::NotText;
    if (In(kHidden, cp)) return ShownTextFault::Hidden;
    const bool selector = In(kSelectors, cp);
    if (selector && !afterVisible) return ShownTextFault::Hidden;
    const bool blank = IsBlank(cp);
    allBlank = allBlank && blank;
    afterVisible = !selector && !blank;
    ++chars;
    i += len;
  }
  if (chars < minChars || chars > maxChars) return ShownTextFault::Length;
  if (chars > 0 && allBlank) return ShownTextFault::Blank;
  return ShownTextFault::None;
}

std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = text.size(), end = 0;
  for (std::size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    std::size_t len = 0;
    const bool ok = Decode(text, i, cp, len);
    if (!ok) len = 1;
    if (!ok || !IsBlank(cp)) {
      if (first == text.size()) first = i;
      end = i + len;
    }
    i += len;
  }
  return first == text.size() ? std::string_view() : text.substr(first, end - first);
}

}  // namespace lb
