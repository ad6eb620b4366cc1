// Routing, validation and answer building. The two protocol paths are those the game's client
// sends; their query names are name, region and score, with percent-encoded values.
#include "Service.h"

#include <charconv>
#include <vector>

#include "Log.h"

namespace lbs {
namespace {

constexpr std::string_view kUploadPath = "/crossleaderboard/uploadscore.php";
constexpr std::string_view kRankingPath = "/crossleaderboard/ranking.php";
constexpr size_t kMaxNameChars = 32;

// Wraps an answer that needs no storage; BuildResponse returns it without looking at the store's
// result.
PreparedRequest Immediate(HttpResponse r) {
  PreparedRequest p;
  p.immediate = std::move(r);
  return p;
}

// Finds a parameter; an error text when it is given more than once.
const std::string* Param(const std::vector<QueryParam>& params, std::string_view name, std::string& error) {
  // Null means either absent or repeated, so callers must check error to tell the two apart.
  const std::string* found = nullptr;
  for (const QueryParam& p : params) {
    if (p.name != name) continue;
    if (found) {
      error = "parameter '" + std::string(name) + "' given more than once";
      return nullptr;
    }
    found = &p.value;
  }
  return found;
}

void AppendEntry(std::string& out, const Entry& e) {
  out += "{\"rank\":";
  out += std::to_string(e.rank);
  out += ",\"name\":";
  AppendJsonString(out, e.name);
  out += ",\"score\":";
  out += std::to_string(e.score);
  out += '}';
}

// Lists the top and adds the player's own entry at the end when the top doesn't hold it. With nine
// top rows and the player in place 40, the tenth entry has rank 40.
std::string RankingJson(const StoreResult& r) {
  std::string out = "[";
  bool first = true;
  bool ownListed = false;
  for (const Entry& e : r.top) {
    if (!first) out += ',';
    first = false;
    AppendEntry(out, e);
    // A name appears once per board, so comparing names is enough to avoid listing the player
    // twice.
    if (r.own && e.name == r.own->name) ownListed = true;
  }
  if (r.own && !ownListed) {
    // With an empty top the own entry is the first one and takes no comma.
    if (!first) out += ',';
    AppendEntry(out, *r.own);
  }
  out += ']';
  return out;
}

std::string PageHtml(const StoreResult& r) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Lanebeat leaderboard</title>\n"
      "<style>body{font-family:sans-serif;margin:2em;}table{border-collapse:collapse;margin-bottom:2em;}"
      "td,th{padding:0.2em 0.8em;text-align:left;}td.rank,td.score{text-align:right;}</style>\n"
      "</head>\n<body>\n<h1>Lanebeat leaderboard</h1>\n";
  if (r.regions.empty()) out += "<p>No scores yet.</p>\n";
  for (const RegionTop& region : r.regions) {
    out += "<section class=\"region\">\n<h2>";
    // The empty region is the board used when a request names no region.
    if (region.region.empty()) out += "Worldwide";
    else AppendHtmlEscaped(out, region.region);
    out += "</h2>\n<table data-region=\"";
    // The attribute keeps the raw region, empty for the worldwide board, while the heading shows a
    // readable title.
    AppendHtmlEscaped(out, region.region);
    out += "\">\n<tr><th>Rank</th><th>Name</th><th>Score</th></tr>\n";
    for (const Entry& e : region.entries) {
      out += "<tr><td class=\"rank\">" + std::to_string(e.rank) + "</td><td class=\"name\">";
      AppendHtmlEscaped(out, e.name);
      out += "</td><td class=\"score\">" + std::to_string(e.score) + "</td></tr>\n";
    }
    out += "</table>\n</section>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace

const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

// Decodes the text as strict UTF-8 and counts code points, not bytes: "é" is the bytes C3 A9,
// which give 3 * 64 + 41 = 0xE9, one character. Empty text passes only when minChars is 0.
bool ValidName(std::string_view text, size_t minChars, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xe0) == 0xc0) {
      cp = c & 0x1f;
      len = 2;
    } else if ((c & 0xf0) == 0xe0) {
      cp = c & 0x0f;
      len = 3;
    } else if ((c & 0xf8) == 0xf0) {
      cp = c & 0x07;
      len = 4;
    } else return false;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + len > text.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    static const uint32_t minForLen[] = {0, 0, 0x80, 0x800, 0x10000};
    // The smallest value for each length catches overlong forms: C0 80 decodes to 0, below the
    // 0x80 that two bytes must reach.
    if (cp < minForLen[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    // Control characters are refused: those below 0x20, DELETE, and 0x80 to 0x9f.
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return false;
    i += len;
    ++chars;
  }
  return chars >= minChars && chars <= maxChars;
}

// Escapes both kinds of quote, so the result fits attribute values as well as element text. Bytes
// of multi-byte UTF-8 characters are all 0x80 or above and pass through unchanged.
void AppendHtmlEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
}

// The message goes through AppendJsonString, so quotes in it cannot break the JSON.
HttpResponse ErrorResponse(int status, const std::string& message) {
  HttpResponse r;
  r.status = status;
  r.contentType = "application/json; charset=utf-8";
  r.body = "{\"error\":";
  AppendJsonString(r.body, message);
  r.body += "}\n";
  return r;
}

// Turns a request into either a finished answer or one store op with its route. Checks run from
// method to path to parameters, and the first that fails decides the status. The store is not
// touched here; BuildResponse finishes the work once the op has a result.
PreparedRequest PrepareRequest(const HttpRequest& req, const ServiceSettings& settings) {
  bool head = req.method == "HEAD";
  if (req.method != "GET" && !head) {
    HttpResponse r = ErrorResponse(405, "only GET is served");
    // HTTP requires a 405 answer to name the methods that are allowed.
    r.extraHeaders = "Allow: GET, HEAD\r\n";
    return Immediate(r);
  }
  PreparedRequest p;
  p.head = head;
  if (req.path == "/" || req.path == "/index.html") {
    p.route = PreparedRequest::Route::Page;
    p.op.kind = StoreOp::Kind::AllRegions;
    p.op.top = settings.pageTop;
    return p;
  }
  bool upload = req.path == kUploadPath;
  if (!upload && req.path != kRankingPath) return Immediate(ErrorResponse(404, "no such page"));

  std::vector<QueryParam> params;
  if (!ParseQuery(req.query, params)) return Immediate(ErrorResponse(400, "bad percent escape in query"));
  std::string error;
  const std::string* name = Param(params, "name", error);
  // Each lookup is skipped after an error, so the first repeated parameter is the one reported. A
  // score is looked up only for uploads; a ranking request ignores it.
  const std::string* region = error.empty() ? Param(params, "region", error) : nullptr;
  const std::string* score = error.empty() && upload ? Param(params, "score", error) : nullptr;
  if (!error.empty()) return Immediate(ErrorResponse(400, error));
  // A missing region and an empty one are both accepted and mean the same board.
  if (region && !ValidName(*region, 0, kMaxNameChars))
    return Immediate(ErrorResponse(400, "region must be at most 32 characters of UTF-8 text"));
  p.op.region = region ? *region : std::string();
  p.region = p.op.region;

  if (upload) {
    if (!name || !ValidName(*name, 1, kMaxNameChars))
      return Immediate(ErrorResponse(400, "name must be 1 to 32 characters of UTF-8 text"));
    if (!score) return Immediate(ErrorResponse(400, "missing parameter 'score'"));
    int64_t value = 0;
    const char* b = score->data();
    const char* e = b + score->size();
    auto [ptr, ec] = std::from_chars(b, e, value);
    // The number must use up the whole text: "12a" stops at the 'a' and is refused, as is "+5",
    // since from_chars takes no plus sign. A value too large for 64 bits also ends here with 400,
    // not with the 422 below.
    if (score->empty() || ec != std::errc() || ptr != e || (*b == '-' && score->size() == 1))
      return Immediate(ErrorResponse(400, "score must be a decimal integer"));
    if (value < settings.minScore || value > settings.maxScore)
      return Immediate(ErrorResponse(
          422, "score outside " + std::to_string(settings.minScore) + ".." + std::to_string(settings.maxScore)));
    p.route = PreparedRequest::Route::Upload;
    p.op.kind = StoreOp::Kind::Upload;
    p.op.name = *name;
    p.op.score = value;
    return p;
  }
  // A ranking without a name (or an empty one) is just the top.
  if (name && !name->empty() && !ValidName(*name, 1, kMaxNameChars))
    return Immediate(ErrorResponse(400, "name must be 1 to 32 characters of UTF-8 text"));
  p.route = PreparedRequest::Route::Ranking;
  p.op.kind = StoreOp::Kind::Ranking;
  p.op.name = name ? *name : std::string();
  // Leaves one row for the player's own entry: with rows at 10, the store returns up to 9 and
  // RankingJson may add the tenth.
  p.op.top = settings.rows - 1;
  return p;
}

HttpResponse BuildResponse(const PreparedRequest& prepared, const StoreResult& result, const ServiceSettings&) {
  // Comes first because a request answered early has no store result worth checking.
  if (prepared.immediate) return *prepared.immediate;
  // A storage failure becomes a 503 with a hint to retry after five seconds, whichever route was
  // asked for.
  if (!result.ok) {
    HttpResponse r = ErrorResponse(503, "leaderboard storage unavailable: " + result.error);
    r.extraHeaders = "Retry-After: 5\r\n";
    return r;
  }
  HttpResponse r;
  switch (prepared.route) {
    case PreparedRequest::Route::Upload:
      r.contentType = "application/json; charset=utf-8";
      r.body = "{\"ok\":true}\n";
      break;
    case PreparedRequest::Route::Ranking:
      r.contentType = "application/json; charset=utf-8";
      r.body = RankingJson(result);
      break;
    case PreparedRequest::Route::Page:
      r.contentType = "text/html; charset=utf-8";
      r.body = PageHtml(result);
      break;
    case PreparedRequest::Route::None: return ErrorResponse(500, "internal error");
  }
  return r;
}

}  // namespace lbs
