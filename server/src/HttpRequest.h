// Parsing of one HTTP/1.1 request head from a byte buffer, with the limits the server enforces,
// and the decoding of a percent-encoded query string. Pure functions on bytes: no sockets here,
// so the parser can be tested and fuzzed on its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lbs {

struct HttpRequest {
  std::string method;
  std::string target;    // as sent: path plus "?query"
  std::string path;      // percent-decoded path, without the query
  std::string query;     // raw query text after '?', still encoded
  int versionMinor = 1;  // HTTP/1.x
  bool keepAlive = true;
  std::string acceptEncoding;  // the fields a served file's answer depends on, as sent
  std::string ifNoneMatch;
  std::string range;  // Range and If-Range
  std::string ifRange;
  std::string forwardedFor;  // X-Forwarded-For, several fields joined by ", " (trusted only from the proxy)
  std::string body;          // POST only: exactly Content-Length bytes
};

enum class ParseStatus { Incomplete, Complete, Error };

struct ParseResult {
  ParseStatus status = ParseStatus::Incomplete;
  size_t consumed = 0;  // bytes of the request head when Complete
  int httpStatus = 0;   // when Error: the status to answer with
  std::string reason;   // when Error: one line for the client and the log
};

struct ParseLimits {
  size_t maxHeadBytes = 8192;
  size_t maxTargetBytes = 2048;
  size_t maxHeaders = 64;
  size_t maxBodyBytes = 256 * 1024;  // POST: a larger Content-Length is refused before the body is read
};

/// Parses the request head at the start of `buf` into `out`. Incomplete when more bytes are
/// needed (and the head is still within the limits); Error with the status to answer otherwise.
/// Only POST may carry a body, of a Content-Length up to the limit (no chunked bodies): Incomplete
/// until the whole body is there, refused as soon as the head announces a larger one.
ParseResult ParseHttpRequest(std::string_view buf, HttpRequest& out, const ParseLimits& limits = {});

/// Header-field helpers: a case-blind comparison (names, tokens) and a value without its
/// surrounding spaces and tabs.
bool IEquals(std::string_view a, std::string_view b);
std::string_view Trim(std::string_view s);

/// Decodes a percent-encoded query value ('+' is a space). False on a bad escape.
bool PercentDecode(std::string_view in, std::string& out);

struct QueryParam {
  std::string name;
  std::string value;
};

/// Splits and decodes "a=1&b=2". False on a bad escape anywhere.
bool ParseQuery(std::string_view query, std::vector<QueryParam>& out);

/// Appends `text` percent-encoded for use in a URL query value.
void PercentEncode(std::string_view text, std::string& out);

}  // namespace lbs
