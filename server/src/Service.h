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
  int pageTop = 100;            // entries per region on the public page
  int64_t maxRegions = 10'000;  // an upload may not open a region past this many
};

constexpr int64_t kRegionsPerPage = 20;  // on the public page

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
  int64_t page = 1;    // the public page's page number
};

PreparedRequest PrepareRequest(const HttpRequest& req, const ServiceSettings& settings);
HttpResponse BuildResponse(const PreparedRequest& prepared, const StoreResult& result, const ServiceSettings& settings);
HttpResponse ErrorResponse(int status, const std::string& message);

/// Why `text` cannot be a name or region (`what`) of minChars to maxChars characters (UTF-8,
/// nothing invisible, not blank: lb::CheckShownText), or empty when it can.
std::string TextFault(std::string_view text, std::string_view what, size_t minChars, size_t maxChars);
void AppendHtmlEscaped(std::string& out, std::string_view text);
const char* StatusText(int status);

}  // namespace lbs
