// The rules the game's files are served by, apart from the files: content types by extension,
// which names carry a content hash, and how Accept-Encoding and If-None-Match are read.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <utility>

#include "WebFiles.h"

namespace lbs {
namespace {

// Calls `each` with every item of a `sep`-separated list, trimmed, until it returns true.
template <typename F>
bool AnyItem(std::string_view list, char sep, F each) {
  while (!list.empty()) {
    size_t comma = list.find(sep);
    std::string_view item = Trim(list.substr(0, comma));
    if (!item.empty() && each(item)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// The q value of one Accept-Encoding item ("gzip;q=0.5"): 1 when absent, 0 when unreadable.
double Quality(std::string_view params) {
  while (!params.empty()) {
    size_t semi = params.find(';');
    std::string_view p = Trim(params.substr(0, semi));
    if (p.size() > 2 && (p[0] == 'q' || p[0] == 'Q') && p[1] == '=') {
      double q = 0;
      auto [end, ec] = std::from_chars(p.data() + 2, p.data() + p.size(), q);
      return ec == std::errc() && end == p.data() + p.size() ? q : 0.0;
    }
    if (semi == std::string_view::npos) break;
    params.remove_prefix(semi + 1);
  }
  return 1.0;
}

std::string_view WithoutWeak(std::string_view tag) { return tag.substr(0, 2) == "W/" ? tag.substr(2) : tag; }

}  // namespace

std::string_view ContentTypeFor(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "application/javascript"},
      {".mjs", "application/javascript"},
      {".wasm", "application/wasm"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".css", "text/css; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".ogg", "audio/ogg"},
      {".wav", "audio/wav"},
      {".mp3", "audio/mpeg"},
      {".mp4", "video/mp4"},
      {".webm", "video/webm"},
      {".ttf", "font/ttf"},
      {".woff2", "font/woff2"},
      {".data", "application/octet-stream"},
  };
  size_t dot = name.rfind('.');
  size_t slash = name.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  std::string_view ext = name.substr(dot);
  // The manifest is a JSON file by name, but browsers want its own type for it.
  if (ext == ".json" && name.substr(slash == std::string_view::npos ? 0 : slash + 1).starts_with("manifest"))
    return "application/manifest+json";
  for (const auto& [e, type] : kTypes)
    if (IEquals(ext, e)) return type;
  return "application/octet-stream";
}

bool IsHashedName(std::string_view name) {
  size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // The parts between the first and the last dot: "game.0123abcd.wasm" has one, "0123abcd".
  size_t first = name.find('.');
  size_t last = name.rfind('.');
  if (first == std::string_view::npos || first == last) return false;
  return AnyItem(name.substr(first + 1, last - first - 1), '.', [](std::string_view part) {
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // A word such as "deadbeef" is hex too; a hash this long has a digit in practice.
    return part.size() >= 8 && part.size() <= 64 && std::all_of(part.begin(), part.end(), isHex) &&
           std::any_of(part.begin(), part.end(), isDigit);
  });
}

bool AcceptsGzip(std::string_view acceptEncoding) {
  double named = -1, star = -1;
  AnyItem(acceptEncoding, ',', [&](std::string_view item) {
    size_t semi = item.find(';');
    std::string_view coding = Trim(item.substr(0, semi));
    double q = semi == std::string_view::npos ? 1.0 : Quality(item.substr(semi + 1));
    if (IEquals(coding, "gzip") || IEquals(coding, "x-gzip")) named = std::max(named, q);
    else if (coding == "*") star = std::max(star, q);
    return false;
  });
  return named >= 0 ? named > 0 : star > 0;
}

ByteRange ParseByteRange(std::string_view range, size_t size) {
  ByteRange r;
  range = Trim(range);
  if (range.size() < 6 || !IEquals(range.substr(0, 6), "bytes=") || range.find(',') != std::string_view::npos) return r;
  range.remove_prefix(6);
  size_t dash = range.find('-');
  if (dash == std::string_view::npos) return r;
  auto number = [](std::string_view text, uint64_t& out) {
    text = Trim(text);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
  };
  uint64_t first = 0, last = 0;
  const std::string_view a = Trim(range.substr(0, dash)), b = Trim(range.substr(dash + 1));
  if (a.empty()) {
    // The last `b` bytes.
    if (!number(b, last)) return r;
    if (last == 0 || size == 0) return ByteRange{ByteRange::Kind::Unsatisfiable};
    const uint64_t n = std::min<uint64_t>(last, size);
    return ByteRange{ByteRange::Kind::Satisfiable, size_t(size - n), size_t(n)};
  }
  if (!number(a, first) || (!b.empty() && (!number(b, last) || last < first))) return r;
  if (first >= size) return ByteRange{ByteRange::Kind::Unsatisfiable};
  const uint64_t end = b.empty() ? size - 1 : std::min<uint64_t>(last, size - 1);
  return ByteRange{ByteRange::Kind::Satisfiable, size_t(first), size_t(end - first + 1)};
}

bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag) {
  etag = WithoutWeak(etag);
  return AnyItem(ifNoneMatch, ',', [&](std::string_view tag) { return tag == "*" || WithoutWeak(tag) == etag; });
}

}  // namespace lbs
