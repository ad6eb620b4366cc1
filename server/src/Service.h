// The leaderboard's HTTP face: turns a parsed request into a storage op (after checking every
// value), and a storage result into the answer: the JSON ranking, the upload's acknowledgement,
// the public HTML page, or a clear error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "HttpRequest.h"
#include "Store.h"

namespace lbs {

struct ServiceSettings {
  int rows = 10;  // the client's row count: the top rows-1, then the asker
  int64_t minScore = 0;
  int64_t maxScore = 100'000'000;
  int pageTop = 100;            // entries per region on the public page
  int64_t maxRegions = 10'000;  // an upload may not open a region past this many
  // Which boards the ranking answers from. The program sets Checked (--verified-only on, its
  // default) or Both (off); Unchecked, the GET upload's board alone, is how the ranking
  // answered before runs were checked, and stays the default of the library.
  enum class Boards { Unchecked, Checked, Both };
  Boards ranking = Boards::Unchecked;
};

/// The board key (a store region) of the checked runs of `song` in `region`. Its first byte
/// (0x1e) can be in no region a client names, so checked and unchecked boards never meet.
std::string VerifiedBoard(std::string_view song, std::string_view region);
/// Whether a store region is a checked board; then `song` and `region` are its parts.
bool SplitVerifiedBoard(std::string_view board, std::string& song, std::string& region);
/// The id under which the best checked run of `name` on `board` is kept (16 hex digits).
std::string RunId(std::string_view board, std::string_view name);
void AppendRunId(std::string& out, std::string_view board, std::string_view name);
/// The song a ranking asks for when it names none: the first built-in one.
inline constexpr std::string_view kDefaultSong = "builtin:0";

constexpr int64_t kRegionsPerPage = 20;  // on the public page

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::string extraHeaders;  // complete "Name: value\r\n" lines
  std::string cacheControl = "no-store";
  // A body many answers share (a served file), or a part of it: sent from there, never
  // copied per connection. Set with Share().
  std::shared_ptr<const std::string> sharedBody;
  size_t sharedOffset = 0;
  size_t sharedLength = 0;
  void Share(std::shared_ptr<const std::string> bytes, size_t offset, size_t length) {
    sharedBody = std::move(bytes);
    sharedOffset = offset;
    sharedLength = length;
  }
  size_t BodySize() const { return sharedBody ? sharedLength : body.size(); }
};

/// What one request needs: either an answer now, or a store op first.
struct PreparedRequest {
  enum class Route { None, Upload, Ranking, Page, RunUpload, RunGet };
  Route route = Route::None;
  std::optional<HttpResponse> immediate;
  StoreOp op;
  std::string region;  // for the access log
  bool head = false;   // HEAD: the answer without its body
  int64_t page = 1;    // the public page's page number
  // Ranking with --verified-only off: the unchecked board, merged into the checked one's rows.
  std::optional<StoreOp> second;
  std::string body;  // RunUpload: the replay file as sent
};

/// What checking a run gave: refused with a reason, or the score and song it reached.
struct RunVerdict {
  bool ok = false;
  int status = 422;  // when refused: 422 for a run that does not hold, 503 when it could not be checked
  std::string reason;
  int64_t score = 0;
  std::string song;
};

/// The store ops that rank a checked run (its board and its replay), and the answer after them.
std::vector<StoreOp> CheckedRunOps(const PreparedRequest& prepared, const RunVerdict& verdict,
                                   const ServiceSettings& settings);
HttpResponse CheckedRunResponse(const PreparedRequest& prepared, const RunVerdict& verdict,
                                std::span<const StoreResult> results);

PreparedRequest PrepareRequest(const HttpRequest& req, const ServiceSettings& settings);
HttpResponse BuildResponse(const PreparedRequest& prepared, const StoreResult& result, const ServiceSettings& settings,
                           const StoreResult* second = nullptr);
HttpResponse ErrorResponse(int status, const std::string& message);

/// Why `text` cannot be a name or region (`what`) of minChars to maxChars characters (UTF-8,
/// nothing invisible, not blank: lb::CheckShownText), or empty when it can.
std::string TextFault(std::string_view text, std::string_view what, size_t minChars, size_t maxChars);
void AppendHtmlEscaped(std::string& out, std::string_view text);
const char* StatusText(int status);

}  // namespace lbs
