// Routing, validation and answer building. The two protocol paths are those the game's client
// sends; their query names are name, region and score, with percent-encoded values.
#include "Service.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "Log.h"
#include "platform/ShownText.h"

namespace lbs {
namespace {

// Turns an HTTP request into either a finished answer or operations for a store, and later turns
// the store's results into the answer. PrepareRequest validates and routes; what it returns goes
// with the results to BuildResponse, which writes JSON, HTML or a replay's bytes. An uploaded
// replay takes a longer way: once its verdict is known, CheckedRunOps makes the store operations
// and CheckedRunResponse the answer. Checked boards are kept as regions whose key also holds the
// song, and run ids are computed from that key and the player's name, so both must be built alike
// everywhere. Nothing changeable is kept here between calls.
constexpr std::string_view kUploadPath = "/crossleaderboard/uploadscore.php";
constexpr std::string_view kRankingPath = "/crossleaderboard/ranking.php";
constexpr std::string_view kRunsPath = "/v1/runs";
// Stands before the song and again before the region in a checked board's key. A key that starts
// with it and holds a second one is read as a checked board, any other as a plain region.
constexpr char kBoardMark = '\x1e';
// The limit for names and regions alike, in characters as CheckShownText counts them.
constexpr size_t kMaxNameChars = 32;
// Bounds the page number before it is multiplied into a region offset, which keeps that product
// far from the limit of int64_t.
constexpr int64_t kMaxPage = 1'000'000;

// BuildResponse returns this answer before it looks at the route or a store result, so neither
// needs to be set.
PreparedRequest Immediate(HttpResponse r) {
  PreparedRequest p;
  p.immediate = std::move(r);
  return p;
}

// Finds a parameter; an error text when it is given more than once.
const std::string* Param(const std::vector<QueryParam>& params, std::string_view name, std::string& error) {
  // Null means either absent or given twice; only `error` tells them apart. Callers must look at
  // `error` before they take null as "not given".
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

/// A row; `board` non-empty marks it checked, with the id of its run.
void AppendEntry(std::string& out, const Entry& e, const std::string& board, bool marked) {
  out += "{\"rank\":";
  out += std::to_string(e.rank);
  out += ",\"name\":";
  AppendJsonString(out, e.name);
  out += ",\"score\":";
  out += std::to_string(e.score);
  // Unmarked rows come from a server that ranks only unchecked boards; they carry neither
  // "verified" nor "run", whatever `board` holds.
  if (!marked) {
  } else if (board.empty()) {
    out += ",\"verified\":false";
  } else {
    out += ",\"verified\":true,\"run\":\"";
    // The id is computed again from board and name, not read from the store. It finds the replay
    // because CheckedRunOps derives the id from the same two values.
    AppendRunId(out, board, e.name);
    out += '"';
  }
  out += '}';
}

// Lets rows of both boards be sorted together while each remembers its origin. `board` is
// borrowed: it points to the request's op.region or to the static empty string in RankingJson, so
// the request must outlive it.
struct MarkedEntry {
  Entry entry;
  const std::string* board;  // the checked board it is from, or null
};

/// The rows of one ranking, or of the checked and unchecked boards merged (ranked again by
/// score; the asker's place is the one on the board that holds its better score).
std::string RankingJson(const PreparedRequest& p, const StoreResult& r, const StoreResult* second, size_t rows,
                        bool marked) {
  // Marks rows of the unchecked board by its address as well as by being empty; AppendEntry writes
  // "verified":false for an empty board. It is static, so the pointers to it stay valid.
  static const std::string kUnchecked;
  const std::string& board = p.op.region;
  std::vector<MarkedEntry> top;
  for (const Entry& e : r.top) top.push_back({e, &board});
  std::optional<MarkedEntry> own;
  if (r.own) own = MarkedEntry{*r.own, &board};
  if (second) {
    for (const Entry& e : second->top) top.push_back({e, &kUnchecked});
    // Checked rows were added first and the sort is stable, so of two rows that RanksBefore puts
    // neither first, the checked one stays ahead.
    std::stable_sort(top.begin(), top.end(), [](const MarkedEntry& a, const MarkedEntry& b) {
      return RanksBefore(a.entry.score, a.entry.name, b.entry.score, b.entry.name);
    });
    // Each board may bring up to `rows` entries, so the merged list can be twice too long. The
    // ranks from the store counted one board only and are numbered anew: checked 900 and 700 with
    // unchecked 800 become ranks 1, 3 and 2.
    if (top.size() > rows) top.resize(rows);
    for (size_t i = 0; i < top.size(); ++i) top[i].entry.rank = int64_t(i + 1);
    // On equal scores the checked entry stays. The chosen entry keeps the rank it has on its own
    // board, not one in the merged list.
    if (second->own && (!own || second->own->score > own->entry.score)) own = MarkedEntry{*second->own, &kUnchecked};
  }
  std::string out = "[";
  out.reserve(112 * (top.size() + 1));
  bool first = true;
  bool ownListed = false;
  for (const MarkedEntry& e : top) {
    if (!first) out += ',';
    first = false;
    AppendEntry(out, e.entry, e.board == &kUnchecked ? kUnchecked : *e.board, marked);
    // The asker is matched by name alone, so a listed row of that name from either board is enough
    // to leave out the extra row at the end.
    if (own && e.entry.name == own->entry.name) ownListed = true;
  }
  if (own && !ownListed) {
    if (!first) out += ',';
    AppendEntry(out, own->entry, own->board == &kUnchecked ? kUnchecked : *own->board, marked);
  }
  out += ']';
  return out;
}

/// POST /v1/runs?name=N&region=R: the replay goes to be checked; GET /v1/runs/ID gives one back.
PreparedRequest PrepareRun(const HttpRequest& req, PreparedRequest p) {
  if (req.method == "POST") {
    std::vector<QueryParam> params;
    if (!ParseQuery(req.query, params)) return Immediate(ErrorResponse(400, "bad percent escape in query"));
    std::string error;
    const std::string* name = Param(params, "name", error);
    const std::string* region = error.empty() ? Param(params, "region", error) : nullptr;
    // A missing name is tested as empty text. With a minimum of 1 that must yield an error, and
    // the later *name relies on it.
    if (error.empty()) error = TextFault(name ? *name : std::string_view(), "name", 1, kMaxNameChars);
    if (error.empty() && region) error = TextFault(*region, "region", 0, kMaxNameChars);
    if (!error.empty()) return Immediate(ErrorResponse(400, error));
    if (req.body.empty()) return Immediate(ErrorResponse(400, "the body must be the replay file"));
    p.route = PreparedRequest::Route::RunUpload;
    p.op.name = *name;
    p.op.region = region ? *region : std::string();
    p.region = p.op.region;
    // The replay is kept with the request because CheckedRunOps needs it again after the verdict,
    // to store it.
    p.body = req.body;
    return p;
  }
  // PrepareRequest lets a request that is not a POST come here only when its path starts with
  // "/v1/runs/", so the substr stays in range. A bare "/v1/runs/" gives an empty id, which the
  // length test turns into a 404.
  const std::string id = req.path.substr(kRunsPath.size() + 1);
  // Exactly the form AppendRunId writes: 16 lower-case hex digits. Upper-case digits are refused,
  // as no id is written with them.
  if (id.size() != 16 || id.find_first_not_of("0123456789abcdef") != std::string::npos)
    return Immediate(ErrorResponse(404, "no such run"));
  p.route = PreparedRequest::Route::RunGet;
  p.op.kind = StoreOp::Kind::GetRun;
  p.op.runId = id;
  return p;
}

void AppendPageLinks(std::string& out, int64_t page, int64_t pages) {
  out += "<nav class=\"pages\">";
  if (page > 1) out += "<a href=\"/?page=" + std::to_string(page - 1) + "\">previous</a> ";
  out += "page " + std::to_string(page) + " of " + std::to_string(pages);
  if (page < pages) out += " <a href=\"/?page=" + std::to_string(page + 1) + "\">next</a>";
  out += "</nav>\n";
}

std::string PageHtml(const StoreResult& r, int64_t page) {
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
    std::string song, place;
    // SplitVerifiedBoard leaves `song` and `place` alone when it returns false, so for a plain
    // region the whole key becomes the place.
    const bool checked = SplitVerifiedBoard(region.region, song, place);
    if (!checked) place = region.region;
    if (place.empty()) out += "Worldwide";
    else AppendHtmlEscaped(out, place);
    if (checked) {
      out += " &mdash; checked runs, ";
      AppendHtmlEscaped(out, song);
    }
    out += "</h2>\n";
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    if (checked && song.rfind("imported:", 0) == 0)
      out +=
          "<p class=\"note\">A player's own song: its runs are checked on the course that the song's analysis, "
          "carried in each replay, lays. This server never hears the song itself.</p>\n";
    out += "<table data-region=\"";
    // The attribute carries the whole board key, marks and song included, so two boards of the
    // same region stay distinct; the heading shows the readable parts.
    AppendHtmlEscaped(out, region.region);
    out += "\">\n<tr><th>Rank</th><th>Name</th><th>Score</th></tr>\n";
    for (const Entry& e : region.entries) {
      out += "<tr><td class=\"rank\">" + std::to_string(e.rank) + "</td><td class=\"name\">";
      AppendHtmlEscaped(out, e.name);
      out += "</td><td class=\"score\">" + std::to_string(e.score) + "</td></tr>\n";
    }
    out += "</table>\n</section>\n";
  }
  // Division rounded up: one region more than a full page makes 2 pages. With no regions the sum
  // gives 0, and max raises it to the one page that is still shown.
  int64_t pages = std::max<int64_t>(1, (r.regionTotal + kRegionsPerPage - 1) / kRegionsPerPage);
  if (pages > 1) AppendPageLinks(out, page, pages);
  out += "</body>\n</html>\n";
  return out;
}

// The public page: `page` (from 1) picks kRegionsPerPage regions of the board.
PreparedRequest PreparePage(const HttpRequest& req, const ServiceSettings& settings, PreparedRequest p) {
  std::vector<QueryParam> params;
  if (!ParseQuery(req.query, params)) return Immediate(ErrorResponse(400, "bad percent escape in query"));
  std::string error;
  const std::string* page = Param(params, "page", error);
  if (!error.empty()) return Immediate(ErrorResponse(400, error));
  if (page) {
    // from_chars stops at the first character that does not fit, so ptr must have reached the end:
    // "2x" is refused. "-1" parses but fails the range test, and "+2" does not parse at all.
    auto [ptr, ec] = std::from_chars(page->data(), page->data() + page->size(), p.page);
    if (page->empty() || ec != std::errc() || ptr != page->data() + page->size() || p.page < 1 || p.page > kMaxPage)
      return Immediate(ErrorResponse(400, "page must be a number from 1 to " + std::to_string(kMaxPage)));
  }
  p.route = PreparedRequest::Route::Page;
  p.op.kind = StoreOp::Kind::AllRegions;
  p.op.top = settings.pageTop;
  // Pages count from 1 and offsets from 0: page 1 starts at region 0, page 3 after two full pages.
  p.op.regionOffset = (p.page - 1) * kRegionsPerPage;
  p.op.regionCount = kRegionsPerPage;
  return p;
}

}  // namespace

// Song "a" in region "eu" becomes mark, "a", mark, "eu". An empty region leaves the key ending in
// a mark, which SplitVerifiedBoard reads back as an empty region. Stored boards and run ids depend
// on this layout.
std::string VerifiedBoard(std::string_view song, std::string_view region) {
  std::string b(1, kBoardMark);
  b += song;
  b += kBoardMark;
  b += region;
  return b;
}

// Undoes VerifiedBoard. The search starts at 1 to pass the leading mark, and the next mark ends
// the song, so a song must not contain one; a mark further on would stay in the region. On false
// the outputs are untouched.
bool SplitVerifiedBoard(std::string_view board, std::string& song, std::string& region) {
  if (board.empty() || board[0] != kBoardMark) return false;
  const size_t mark = board.find(kBoardMark, 1);
  if (mark == std::string_view::npos) return false;
  song = std::string(board.substr(1, mark - 1));
  region = std::string(board.substr(mark + 1));
  return true;
}

// Hashes board and name with 64-bit FNV-1a and appends 16 hex digits. The same player on the same
// board gets the same id every time, so nothing need be looked up to find a run. A change to the
// hash would cut stored replays off from the ids given out for them.
void AppendRunId(std::string& out, std::string_view board, std::string_view name) {
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](std::string_view bytes) {
    // Bytes must be taken as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be
    // sign-extended and give another hash.
    for (unsigned char c : bytes) {
      h ^= c;
      h *= 0x100000001b3ull;
    }
  };
  mix(board);
  // The zero byte separates the two fields, so that "ab" with "c" does not hash like "a" with
  // "bc". Its length is given because a view made from the literal alone would be empty.
  mix(std::string_view("\0", 1));
  mix(name);
  static const char* kHex = "0123456789abcdef";
  char id[16];
  // Filled from the last digit backwards, four bits at a time, so leading zeros are kept and the
  // length is always the 16 that PrepareRun demands.
  for (int i = 15; i >= 0; --i, h >>= 4) id[size_t(i)] = kHex[h & 15];
  out.append(id, sizeof id);
}

std::string RunId(std::string_view board, std::string_view name) {
  std::string id;
  AppendRunId(id, board, name);
  return id;
}

// Gives two operations: the score for the checked board, then the replay under its run id. Song
// and score come from the verdict, not from the request's query; only name and region are the
// sender's. It does not look at v.ok, so call it only for an accepted run.
std::vector<StoreOp> CheckedRunOps(const PreparedRequest& p, const RunVerdict& v, const ServiceSettings& settings) {
  StoreOp up;
  up.kind = StoreOp::Kind::Upload;
  up.region = VerifiedBoard(v.song, p.op.region);
  up.name = p.op.name;
  up.score = v.score;
  up.regionLimit = settings.maxRegions;
  StoreOp keep;
  keep.kind = StoreOp::Kind::PutRun;
  keep.runId = RunId(up.region, p.op.name);
  keep.score = v.score;
  keep.runBytes = p.body;
  return {up, keep};
}

// A refused run is answered from the verdict alone, so `results` may be empty then. Otherwise the
// first result that failed decides the answer, and success is reported only when none did.
HttpResponse CheckedRunResponse(const PreparedRequest& p, const RunVerdict& v, std::span<const StoreResult> results) {
  if (!v.ok) {
    HttpResponse r = ErrorResponse(v.status, v.reason);
    if (v.status == 503) r.extraHeaders = "Retry-After: 5\r\n";
    return r;
  }
  for (const StoreResult& s : results) {
    // Tested before `ok` because a full board is no passing outage: it gets 507 without
    // Retry-After, while other storage failures get 503 and a time to try again.
    if (s.regionsFull)
      return ErrorResponse(507, "too many regions: this board keeps no more, and this one is not among them");
    if (!s.ok) {
      HttpResponse r = ErrorResponse(503, "leaderboard storage unavailable: " + s.error);
      r.extraHeaders = "Retry-After: 5\r\n";
      return r;
    }
  }
  HttpResponse r;
  r.contentType = "application/json; charset=utf-8";
  r.body = "{\"ok\":true,\"verified\":true,\"score\":" + std::to_string(v.score) + ",\"song\":";
  AppendJsonString(r.body, v.song);
  r.body += ",\"run\":\"" + RunId(VerifiedBoard(v.song, p.op.region), p.op.name) + "\"}\n";
  return r;
}

const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 206: return "Partial Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 507: return "Insufficient Storage";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

// Returns an empty string when the text is fine, else a message that starts with `what`. Broken
// UTF-8 and a wrong length share one message, which names the minimum only when there is one:
// "region must be at most 32 characters of UTF-8 text".
std::string TextFault(std::string_view text, std::string_view what, size_t minChars, size_t maxChars) {
  std::string field(what);
  switch (lb::CheckShownText(text, minChars, maxChars)) {
    case lb::ShownTextFault::None: return {};
    case lb::ShownTextFault::Hidden: return field + " holds a character that shows nothing or turns the text around";
    case lb::ShownTextFault::Blank: return field + " must not be blank";
    case lb::ShownTextFault::NotText:
    case lb::ShownTextFault::Length: break;
  }
  if (minChars == 0) return field + " must be at most " + std::to_string(maxChars) + " characters of UTF-8 text";
  return field + " must be " + std::to_string(minChars) + " to " + std::to_string(maxChars) +
         " characters of UTF-8 text";
}

// Going byte by byte does not harm UTF-8, since the bytes of its longer sequences are never one of
// these ASCII characters. Both quotes are replaced, so the result also fits inside a quoted
// attribute, as PageHtml uses it.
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

// The message is escaped as JSON, so it may hold quotes or text passed on from the store or the
// checker. Callers add extra headers, such as Allow or Retry-After, themselves.
HttpResponse ErrorResponse(int status, const std::string& message) {
  HttpResponse r;
  r.status = status;
  r.contentType = "application/json; charset=utf-8";
  r.body = "{\"error\":";
  AppendJsonString(r.body, message);
  r.body += "}\n";
  return r;
}

PreparedRequest PrepareRequest(const HttpRequest& req, const ServiceSettings& settings) {
  bool head = req.method == "HEAD";
  const bool runs = req.path == kRunsPath || req.path.rfind(std::string(kRunsPath) + "/", 0) == 0;
  // POST belongs to "/v1/runs" itself and reading to the paths below it; the two tests differ just
  // when method and path do not match. GET on "/v1/runs" gets Allow: POST, and POST on
  // "/v1/runs/ID" gets Allow: GET, HEAD.
  if (runs && (req.method == "POST") != (req.path == kRunsPath)) {
    HttpResponse r = ErrorResponse(405, req.path == kRunsPath ? "runs are sent with POST" : "only GET is served here");
    r.extraHeaders = req.path == kRunsPath ? "Allow: POST\r\n" : "Allow: GET, HEAD\r\n";
    return Immediate(r);
  }
  if (req.method != "GET" && !head && !runs) {
    HttpResponse r = ErrorResponse(405, "only GET is served");
    r.extraHeaders = "Allow: GET, HEAD\r\n";
    return Immediate(r);
  }
  PreparedRequest p;
  p.head = head;
  if (runs) return PrepareRun(req, p);
  if (req.path == "/" || req.path == "/index.html") return PreparePage(req, settings, p);
  bool upload = req.path == kUploadPath;
  if (!upload && req.path != kRankingPath) return Immediate(ErrorResponse(404, "no such page"));

  std::vector<QueryParam> params;
  if (!ParseQuery(req.query, params)) return Immediate(ErrorResponse(400, "bad percent escape in query"));
  std::string error;
  const std::string* name = Param(params, "name", error);
  // Each lookup runs only while there is no error, so the first repeated parameter is the one
  // reported. Score is looked up only for uploads and song only for rankings; elsewhere they are
  // ignored.
  const std::string* region = error.empty() ? Param(params, "region", error) : nullptr;
  const std::string* score = error.empty() && upload ? Param(params, "score", error) : nullptr;
  const std::string* song = error.empty() && !upload ? Param(params, "song", error) : nullptr;
  if (!error.empty()) return Immediate(ErrorResponse(400, error));
  if (region) error = TextFault(*region, "region", 0, kMaxNameChars);
  if (!error.empty()) return Immediate(ErrorResponse(400, error));
  p.op.region = region ? *region : std::string();
  p.region = p.op.region;

  if (upload) {
    error = TextFault(name ? *name : std::string_view(), "name", 1, kMaxNameChars);
    if (!error.empty()) return Immediate(ErrorResponse(400, error));
    if (!score) return Immediate(ErrorResponse(400, "missing parameter 'score'"));
    int64_t value = 0;
    const char* b = score->data();
    const char* e = b + score->size();
    auto [ptr, ec] = std::from_chars(b, e, value);
    // The whole text must be used up: "12.5" stops at the point and is refused. A number too large
    // for int64_t sets ec and gets this 400, while one that parses but lies outside the settings
    // gets the 422 below.
    if (score->empty() || ec != std::errc() || ptr != e || (*b == '-' && score->size() == 1))
      return Immediate(ErrorResponse(400, "score must be a decimal integer"));
    if (value < settings.minScore || value > settings.maxScore)
      return Immediate(ErrorResponse(
          422, "score outside " + std::to_string(settings.minScore) + ".." + std::to_string(settings.maxScore)));
    p.route = PreparedRequest::Route::Upload;
    p.op.kind = StoreOp::Kind::Upload;
    p.op.regionLimit = settings.maxRegions;
    p.op.name = *name;
    p.op.score = value;
    return p;
  }
  // A ranking without a name (or an empty one) is just the top.
  if (name && !name->empty()) error = TextFault(*name, "name", 1, kMaxNameChars);
  if (!error.empty()) return Immediate(ErrorResponse(400, error));
  // A daily board of an imported song is the longest: "daily:DAY:imported:" and 64 hex digits.
  if (song) error = TextFault(*song, "song", 1, 128);
  if (!error.empty()) return Immediate(ErrorResponse(400, error));
  p.route = PreparedRequest::Route::Ranking;
  p.op.kind = StoreOp::Kind::Ranking;
  p.op.name = name ? *name : std::string();
  // Leaves one row for the asker, whom RankingJson adds at the end when not among the top. With 10
  // rows, the store is asked for 9.
  p.op.top = settings.rows - 1;
  // The checked board of the song answers; the unchecked one (the GET upload's) only beside it.
  if (settings.ranking == ServiceSettings::Boards::Unchecked) return p;
  // The copy must be made before the next line changes op.region: `second` keeps the plain region
  // and so asks the unchecked board, while `op` moves on to the checked one.
  if (settings.ranking == ServiceSettings::Boards::Both) p.second = p.op;
  p.op.region = VerifiedBoard(song ? *song : kDefaultSong, p.op.region);
  return p;
}

// `second` is the result of prepared.second and null when there was none. The order of the tests
// matters: an immediate answer has no store result to judge, and a failed result must not be
// rendered as an empty board.
HttpResponse BuildResponse(const PreparedRequest& prepared, const StoreResult& result, const ServiceSettings& settings,
                           const StoreResult* second) {
  if (prepared.immediate) return *prepared.immediate;
  if (!result.ok && result.regionsFull)
    return ErrorResponse(507, "too many regions: this board keeps no more, and this one is not among them");
  // With two boards asked, the failure of either fails the answer, so a ranking is not shown with
  // half its rows missing.
  if (!result.ok || (second && !second->ok)) {
    HttpResponse r = ErrorResponse(503,
                                   "leaderboard storage unavailable: " + (result.ok ? second->error : result.error));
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
      // The same count that was asked of the store. The max matters: with 0 rows, -1 turned into
      // size_t would be a huge limit.
      r.body = RankingJson(prepared, result, second, size_t(std::max(settings.rows - 1, 0)),
                           settings.ranking != ServiceSettings::Boards::Unchecked);
      break;
    case PreparedRequest::Route::RunGet:
      if (!result.run) return ErrorResponse(404, "no such run");
      r.contentType = "application/octet-stream";
      r.body = *result.run;
      break;
    case PreparedRequest::Route::RunUpload:
    case PreparedRequest::Route::Page:
      // An offset equal to the total is already past the last region. Page 1 is exempt, so an
      // empty board still gets its "No scores yet." page.
      if (prepared.page > 1 && prepared.op.regionOffset >= result.regionTotal)
        return ErrorResponse(404, "no such page: the board has " + std::to_string(result.regionTotal) + " regions");
      r.contentType = "text/html; charset=utf-8";
      r.body = PageHtml(result, prepared.page);
      break;
      return ErrorResponse(500, "internal error");
    case PreparedRequest::Route::None: return ErrorResponse(500, "internal error");
  }
  return r;
}

}  // namespace lbs
