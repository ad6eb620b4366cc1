// Request-head parsing and query decoding. The parser reads only what the head holds and refuses
// what the leaderboard never needs (bodies other than a POST's, chunked uploads, obsolete line folding).
#include "HttpRequest.h"

#include <algorithm>
#include <cctype>

namespace lbs {
namespace {

// The cast to unsigned char at the call sites matters: std::isalnum is undefined for negative
// values. Space, colon, control characters and NUL are not in the list, so none of them can be
// part of a method or a header name.
bool IsTokenChar(unsigned char c) {
  if (std::isalnum(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

ParseResult Fail(int status, std::string reason) {
  ParseResult r;
  r.status = ParseStatus::Error;
  r.httpStatus = status;
  r.reason = std::move(reason);
  return r;
}

// Gives -1 for anything but a hex digit. Callers test both digits for that before they combine
// them: "2F" gives 2 * 16 + 15 = 47, a slash.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Compares whole list items without regard to case, so "Close" matches "close" but "closed" does
// not. Blanks around an item are trimmed, and empty items match no real token.
bool ContainsToken(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view item = Trim(list.substr(0, comma));
    if (IEquals(item, token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// Checks the request line "METHOD SP target SP HTTP/1.x".
ParseResult ParseRequestLine(std::string_view line, HttpRequest& out, const ParseLimits& limits) {
  size_t sp1 = line.find(' ');
  if (sp1 == std::string_view::npos || sp1 == 0) return Fail(400, "malformed request line");
  // Only the first two spaces split the line. A third one lands in the version, so "GET /a b
  // HTTP/1.1" has the version "b HTTP/1.1" and fails below with 400.
  size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos) return Fail(400, "malformed request line");
  std::string_view method = line.substr(0, sp1);
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string_view version = line.substr(sp2 + 1);
  for (char c : method)
    if (!IsTokenChar(static_cast<unsigned char>(c))) return Fail(400, "malformed method");
  if (target.empty() || target.size() > limits.maxTargetBytes)
    return target.empty() ? Fail(400, "empty request target") : Fail(414, "request target too long");
  for (char c : target) {
    auto u = static_cast<unsigned char>(c);
    // Refuses controls, space, DEL and every byte outside ASCII. The test sees the target before
    // decoding, so an escape such as %20 passes and becomes a space in out.path.
    if (u <= 0x20 || u >= 0x7f) return Fail(400, "bad character in request target");
  }
  if (target.front() != '/') return Fail(400, "request target must be a path");
  if (version == "HTTP/1.1") {
    out.versionMinor = 1;
  } else if (version == "HTTP/1.0") {
    // HTTP/1.0 differs from 1.1 later on: it may omit Host, and its connection closes unless
    // keep-alive is asked for.
    out.versionMinor = 0;
  } else if (version.substr(0, 5) == "HTTP/") {
    return Fail(505, "only HTTP/1.0 and HTTP/1.1 are spoken");
  } else {
    return Fail(400, "malformed HTTP version");
  }
  out.method = std::string(method);
  out.target = std::string(target);
  // The split comes before any decoding, so an escaped %3F stays part of the path. The query is
  // stored still encoded, as ParseQuery needs it.
  size_t q = target.find('?');
  std::string_view rawPath = target.substr(0, q);
  out.query = q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));
  out.path.clear();
  // The path is decoded strictly: '+' stays a plus outside the query.
  for (size_t i = 0; i < rawPath.size(); ++i) {
    if (rawPath[i] == '%') {
      // Both digits must lie inside the path: in "/%41" the escape starts at index 1 and 3 is the
      // last valid index, while "/%4" is refused.
      if (i + 2 >= rawPath.size()) return Fail(400, "bad percent escape in path");
      int hi = HexValue(rawPath[i + 1]);
      int lo = HexValue(rawPath[i + 2]);
      if (hi < 0 || lo < 0) return Fail(400, "bad percent escape in path");
      out.path.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.path.push_back(rawPath[i]);
    }
  }
  ParseResult ok;
  ok.status = ParseStatus::Complete;
  return ok;
}

}  // namespace

bool IEquals(std::string_view a, std::string_view b) {
  // Equal lengths are settled first, which also keeps the index into b within bounds.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A default result means that more bytes are needed. The parser keeps no position between calls,
// so it must be given the buffer from the request's start again each time. It fills `out` as it
// goes, which makes those fields meaningful only once the result is Complete.
ParseResult ParseHttpRequest(std::string_view buf, HttpRequest& out, const ParseLimits& limits) {
  // Blank lines before a request are tolerated, as RFC 9112 asks.
  size_t start = 0;
  while (start + 1 < buf.size() && buf[start] == '\r' && buf[start + 1] == '\n') start += 2;
  size_t end = buf.find("\r\n\r\n", start);
  if (end == std::string_view::npos) {
    // Without this bound, a head that never ends would be waited for without limit.
    if (buf.size() > limits.maxHeadBytes) return Fail(431, "request head too large");
    // A target already longer than allowed need not wait for the rest of the head.
    size_t lineEnd = buf.find("\r\n", start);
    if (lineEnd == std::string_view::npos && buf.size() - start > limits.maxTargetBytes + 32)
      return Fail(414, "request target too long");
    return {};
  }
  size_t headEnd = end + 4;
  // Needed as well as the test above, because an oversized head can arrive already complete. Blank
  // lines before the request count towards the limit.
  if (headEnd > limits.maxHeadBytes) return Fail(431, "request head too large");
  std::string_view head = buf.substr(start, end - start);
  size_t lineEnd = head.find("\r\n");
  std::string_view line = head.substr(0, lineEnd);
  // Lines are cut at CRLF pairs, so a CR or LF still inside one stood alone.
  if (line.find('\n') != std::string_view::npos || line.find('\r') != std::string_view::npos)
    return Fail(400, "bare line break in request line");
  ParseResult r = ParseRequestLine(line, out, limits);
  if (r.status == ParseStatus::Error) return r;

  bool sawClose = false, sawKeepAlive = false, sawHost = false, sawLength = false;
  size_t length = 0;
  // These fields are appended to below, so values left from an earlier parse into the same object
  // must go first.
  out.forwardedFor.clear();
  out.acceptEncoding.clear();
  out.ifNoneMatch.clear();
  out.range.clear();
  out.ifRange.clear();
  size_t headers = 0;
  std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
  while (!rest.empty()) {
    size_t e = rest.find("\r\n");
    std::string_view h = rest.substr(0, e);
    rest = e == std::string_view::npos ? std::string_view() : rest.substr(e + 2);
    if (++headers > limits.maxHeaders) return Fail(431, "too many header fields");
    if (h.find('\n') != std::string_view::npos || h.find('\r') != std::string_view::npos)
      return Fail(400, "bare line break in header");
    if (!h.empty() && (h.front() == ' ' || h.front() == '\t')) return Fail(400, "folded header lines are not accepted");
    size_t colon = h.find(':');
    if (colon == std::string_view::npos || colon == 0) return Fail(400, "malformed header field");
    std::string_view name = h.substr(0, colon);
    // This also refuses a blank between the name and the colon, as in "Host : x".
    for (char c : name)
      if (!IsTokenChar(static_cast<unsigned char>(c))) return Fail(400, "malformed header name");
    std::string_view value = Trim(h.substr(colon + 1));
    for (char c : value)
      if (c == '\0') return Fail(400, "NUL in header value");
    if (IEquals(name, "Content-Length")) {
      if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Fail(400, "malformed Content-Length");
      // A repeat is refused even when both values agree, so the body has exactly one stated
      // length.
      if (sawLength) return Fail(400, "more than one Content-Length");
      sawLength = true;
      // Drops leading zeros, so that "000120" counts as three digits. For "000" nothing is found,
      // min() picks the value's size and the digits are empty, meaning length 0.
      const std::string_view digits = value.substr(std::min(value.find_first_not_of('0'), value.size()));
      const bool post = out.method == "POST";
      if (!post && !digits.empty()) return Fail(413, "request bodies are not accepted");
      // The digit count is tested first: at most nine digits reach std::stoul, which therefore
      // cannot overflow and throw.
      if (digits.size() > 9 || (post && std::stoul(std::string(digits.empty() ? "0" : digits)) > limits.maxBodyBytes))
        return Fail(413, "request body larger than " + std::to_string(limits.maxBodyBytes) + " bytes");
      length = digits.empty() ? 0 : std::stoul(std::string(digits));
    } else if (IEquals(name, "Transfer-Encoding")) {
      // Content-Length is the only body framing understood here, so any transfer coding ends the
      // parse.
      return Fail(411, "request bodies are not accepted");
    } else if (IEquals(name, "Connection")) {
      sawClose = sawClose || ContainsToken(value, "close");
      sawKeepAlive = sawKeepAlive || ContainsToken(value, "keep-alive");
    } else if (IEquals(name, "X-Forwarded-For")) {
      if (!out.forwardedFor.empty()) out.forwardedFor += ", ";
      out.forwardedFor += value;
    } else if (IEquals(name, "Accept-Encoding") || IEquals(name, "If-None-Match") || IEquals(name, "Range") ||
               IEquals(name, "If-Range")) {
      // Several fields of one name are one list (two Range fields: two ranges, which a served
      // file answers whole).
      std::string& list = IEquals(name, "Accept-Encoding") ? out.acceptEncoding
                          : IEquals(name, "If-None-Match") ? out.ifNoneMatch
                          : IEquals(name, "Range")         ? out.range
                                                           : out.ifRange;
      if (!list.empty()) list += ", ";
      list += value;
    } else if (IEquals(name, "Host")) {
      if (sawHost) return Fail(400, "more than one Host header");
      sawHost = true;
    }
  }
  // Host and Content-Length can come in any order, so their absence is known only after the last
  // header.
  if (out.versionMinor == 1 && !sawHost) return Fail(400, "missing Host header");
  if (out.method == "POST" && !sawLength) return Fail(411, "a POST needs a Content-Length");
  // With a head of 100 bytes and a length of 20, a buffer of 110 bytes still waits. The length was
  // already held to maxBodyBytes, which bounds the wait.
  if (buf.size() < headEnd + length) return ParseResult{};
  // A "close" wins over "keep-alive" in both versions when a request sends both.
  out.keepAlive = out.versionMinor == 1 ? !sawClose : (sawKeepAlive && !sawClose);
  ParseResult ok;
  ok.status = ParseStatus::Complete;
  // Counts leading blank lines, head and body, so bytes after it belong to the next request.
  ok.consumed = headEnd + length;
  out.body.assign(buf.substr(headEnd, length));
  return ok;
}

// Unlike the path decoding above, this turns '+' into a space. On a bad escape it returns false
// and leaves the part decoded so far in `out`.
bool PercentDecode(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      if (i + 2 >= in.size()) return false;
      int hi = HexValue(in[i + 1]);
      int lo = HexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

// Keeps parameters in order, duplicates included. "a=1&&b" gives a with "1" and b with an empty
// value. On false, `out` still holds the pairs before the bad one.
bool ParseQuery(std::string_view query, std::vector<QueryParam>& out) {
  out.clear();
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    QueryParam p;
    // Names and values are decoded only after the split, so an escaped %26 or %3D stays data and
    // does not separate anything.
    if (!PercentDecode(pair.substr(0, eq), p.name)) return false;
    if (eq != std::string_view::npos && !PercentDecode(pair.substr(eq + 1), p.value)) return false;
    out.push_back(std::move(p));
  }
  return true;
}

// Appends to `out` without clearing it, unlike PercentDecode. A space becomes %20, not '+', so the
// result also decodes correctly in a path.
void PercentEncode(std::string_view text, std::string& out) {
  static const char* hex = "0123456789ABCDEF";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      // The high half of the byte comes first: 0x2F gives "2", then "F". Working on the unsigned
      // value keeps both indexes within 0 to 15.
      out.push_back(hex[u >> 4]);
      out.push_back(hex[u & 15]);
    }
  }
}

}  // namespace lbs
