// The parts of HTTP that need no backend: completing a request and encoding query values.
#include "platform/Http.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace lb {

// Settles a request once and reads its answer. Complete fixes status, body and headers together,
// and later calls change nothing. The readers go through header(), so after a failure, which
// clears the list, they report an empty type and a length of -1.
void HttpRequest::Complete(int status, std::string error) {
  if (done_) return;
  done_ = true;
  error_ = std::move(error);
  if (error_.empty()) {
    status_ = status;
  } else {
    // A broken answer is not an answer: nothing of it reaches the game.
    status_ = 0;
    body_.clear();
    // clear() alone would keep the capacity of a partly filled download for as long as the request
    // is held.
    body_.shrink_to_fit();
    headers_.clear();
  }
}

namespace {
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}
}  // namespace

std::string HttpRequest::header(std::string_view name) const {
  const std::string key = Lower(name);
  // Only the asked name is lowered, so clients must store names in lower case to be found.
  for (const auto& [n, v] : headers_)
    if (n == key) return v;
  return {};
}

std::string HttpRequest::contentType() const {
  const std::string value = header("content-type");
  // Without a ';' find gives npos and substr keeps the whole value.
  return Lower(Trim(std::string_view(value).substr(0, value.find(';'))));
}

long long HttpRequest::announcedLength() const {
  const std::string value = header("content-length");
  const std::string_view v = Trim(value);
  long long n = -1;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // The end check refuses trailing characters: "12abc" parses as 12 but yields -1.
  if (ec != std::errc() || end != v.data() + v.size() || n < 0) return -1;
  return n;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      // High half first: byte 0xE9 becomes %E9. The unsigned cast above keeps both indexes within
      // 0-15.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace lb
