// The leaderboard's HTTP face: turns a parsed request into a storage op (after checking every
// value), and a storage result into the answer: the JSON ranking, the upload's acknowledgement,
// the public HTML page, or a clear error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "HttpRequest.h"
#include "Store.h"

namespace lbs {

struct ServiceSettings {
  int rows = 10;  // the client's row count: the top rows-1, then the asker
  int64_t minScore = 0;
  int64_t maxScore = 100'000'000;
  int pageTop = 100;  // entries per region on the public page
  int64_t maxRegions = 10'000;
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::string extraHeaders;  // complete "Name: value\r\n" lines
};

/// What one request needs: either an answer now, or a store op first.
struct PreparedRequest {
  enum class Route { None, Upload, Ranking, Page };
  Route route = Route::None;
  std::optional<HttpResponse> immediate;
  StoreOp op;
  std::string region;  // for the access log
  bool head = false;   // HEAD: the answer without its body
};

PreparedRequest PrepareRequest(const HttpRequest& req, const ServiceSettings& settings);
HttpResponse BuildResponse(const PreparedRequest& prepared, const StoreResult& result, const ServiceSettings& settings);
HttpResponse ErrorResponse(int status, const std::string& message);

/// A name of 1 to 32 characters of valid UTF-8 without control characters; regions may be empty.
bool ValidName(std::string_view text, size_t minChars, size_t maxChars);
void AppendHtmlEscaped(std::string& out, std::string_view text);
const char* StatusText(int status);

}  // namespace lbs
