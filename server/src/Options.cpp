// Command-line parsing and the --help text.
#include "Options.h"

#include <charconv>
#include <cstdlib>

namespace lbs {
namespace {

// ParseOptions walks the arguments once and writes each value straight into Options, so a repeated
// option keeps its last value. Rules that span two options wait until the walk is over and so hold
// in whatever order they were given. Numbers go through ParseNumber, which takes a text only when
// all of it is one number neither below lo nor above hi, and otherwise leaves out alone. The first
// mistake ends the parse with false and a message in error.
template <typename T>
bool ParseNumber(const std::string& text, T lo, T hi, T& out) {
  T v{};
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars takes no leading space or plus sign and stops at the first character that does not
  // fit. So for --port an empty text fails on ec, "80x" parses as 80 but leaves p short of the
  // end, and "70000" is above 65535.
  if (ec != std::errc() || p != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

// The raw literal prints its line breaks and quotes as they stand and ends at the first closing
// parenthesis followed by a double quote, so the text must not hold that pair. The defaults in it
// are plain words, not read from the settings: a changed default, such as checkQueue's 64, has to
// be changed here too.
std::string HelpText() {
  return R"(lanebeat-server: the Lanebeat leaderboard server.

usage: lanebeat-server [--host H] [--port N] [--sqlite FILE | --redis HOST:PORT] [--rows N]
                       [--web DIR] [--tls-cert FILE --tls-key FILE]
                       [--log-level L] [--max-regions N] [--trusted-proxy ADDR]
                       [--max-connections-per-address N] [more options below]

It answers the game's two requests and a public page:
  GET /crossleaderboard/uploadscore.php?name=NAME&region=REGION&score=N
      keeps the best score per (region, name); answers {"ok":true}
  GET /crossleaderboard/ranking.php?name=NAME&region=REGION
      answers a JSON array [{"rank":1,"name":"...","score":N}, ...]: the region's top N-1,
      then NAME's own entry when it is not among them
  GET /crossleaderboard/ranking.php?...&song=SONG
      with --verified-only on (the default) the rows come from the board of checked runs of
      SONG (default builtin:0), each with "verified":true and "run":ID; off: both boards
      merged, each row marked "verified" true or false. The GET upload above still answers
      as ever, onto its own unchecked board.
  POST /v1/runs?name=NAME&region=REGION   (body: the game's replay file, at most 256 KiB)
      plays the run on the game's own simulation and ranks the score it reaches on the
      board of its song and region; answers {"ok":true,"verified":true,"score":N,
      "song":"...","run":ID}, 422 with the reason when the run does not hold, 503 when
      the queue of runs waiting to be checked is full
  GET /v1/runs/ID   the replay file of a checked run (the best of its player and board)
  GET /   an HTML page with each region's top 100, 20 regions a page (/?page=N)
  GET /play/...   with --web DIR: the browser game, DIR's files (/play/ is DIR/index.html)
Equal scores are ordered by name, in descending byte order, in both backends.

options:
  --host H              address to listen on (default 127.0.0.1)
  --port N              port (default 8787; 0 picks a free one, printed at start)
  --sqlite FILE         keep scores in this SQLite file (default DATA/leaderboard.sqlite3)
  --redis HOST:PORT     keep scores in Redis (a single server or any node of a Redis Cluster);
                        several server processes may share one Redis
  --data-dir DIR        the game's data folder (default $XDG_DATA_HOME/lanebeat or
                        ~/.local/share/lanebeat)
  --web DIR             serve the browser game's files (make web: build/web) under /play/,
                        read once at start-up (restart after a rebuild); gzip for clients that
                        take it, a year's caching for names with a hash (game.0123abcd.wasm),
                        revalidation (ETag, 304) for the rest; nothing outside DIR is served
                        and links leading out of it are left out
  --tls-cert FILE       https on the same port: the PEM certificate (chain) ...
  --tls-key FILE        ... and its PEM private key; both or neither
  --rows N              the client's row count: answers the top N-1 then the asker (default 10)
  --min-score N         lowest score accepted (default 0)
  --max-score N         highest score accepted (default 100000000)
  --rate-limit R        requests per second per client address (default 20; 0 = off)
  --rate-burst B        requests an address may make at once (default 40)
  --request-timeout MS  time a client has to send a request head (default 5000)
  --idle-timeout MS     a kept-alive connection without requests is closed (default 30000)
  --max-connections N   open connections at most (default 1024, and never more than the
                        descriptor limit, ulimit -n, leaves room for); when all are taken the
                        connection idle the longest is closed for a new one, and idle ones are
                        closed after a tenth of --idle-timeout while three quarters are taken
  --max-connections-per-address N
                        connections one client address may hold (default a quarter of the
                        cap above, at most 64; more get 429)
  --trusted-proxy ADDR  the IP address of a proxy in front of this server: from it, the last
                        entry of X-Forwarded-For is the client (its rate limit, the log); from
                        anyone else the header is ignored
  --max-regions N       regions at most (default 10000): an upload that would open one more
                        gets 507; the public page shows 20 regions a page (/?page=N)
  --verified-only on|off
                        the ranking answers from the checked boards only (default on)
  --check-workers N     processes checking runs at once (default: one per core); each
                        runs under CPU, memory and time limits
  --check-queue N       runs waiting to be checked at most (default 64); more get 503
  --log-level L         debug, info (default: one JSON line per request), warning or error
  --help                this text

Running it alone: `lanebeat-server` keeps its file in the data folder and serves
http://127.0.0.1:8787, the game's default leaderboard.baseUrl. To serve other machines use
--host 0.0.0.0, with --tls-cert and --tls-key or behind a proxy that terminates TLS. To play
in a phone's browser on the same network: lanebeat-server --host 0.0.0.0 --web build/web,
then open http://HOST:8787/play/ on the phone. Stop it with Ctrl-C or SIGTERM.
Errors: 400 a bad request (or a file path with "..", "." or NUL), 404 an unknown path, 405 not GET, 408 a head sent too slowly,
413/411 a request with a body, 414/431 a request too large, 422 a score out of range,
429 too many requests (or connections from one address; the connection is closed), 503 too
many connections or storage unavailable (for a Redis Cluster: the region's node), 507 no room
for another region. Lines a flood repeats (refused connections) are written once a second,
then one line with the count of those left out.
Exit codes: 0 stopped by a signal or --help, 1 could not start (the address, the store, the
--web folder, the certificate or key), 2 bad command line.
)";
}

// Looks at the environment only; a --data-dir value is kept by ParseOptions in Options::dataDir.
// The result is empty when neither variable helps, which a caller has to expect.
std::string DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // The XDG rules have a relative path ignored: with XDG_DATA_HOME=data and HOME=/home/u the
  // answer is /home/u/.local/share/lanebeat.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/lanebeat";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.local/share/lanebeat";
  return "";
}

// The entry at index 0 is already read as an option, so args must not start with the program's
// name. When the result is false, out may hold the values read before the mistake and is not meant
// for use.
bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  // The program ranks checked runs unless told otherwise.
  o.server.service.ranking = ServiceSettings::Boards::Checked;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      // Help does not end the walk: a bad option after it still makes the parse fail.
      o.help = true;
      continue;
    }
    // The option is known first and its value looked for after: an unknown one given last is
    // unknown, not short of a value.
    const bool hasValue = i + 1 < args.size();
    // The next argument is the value whatever it looks like, which is what lets --min-score -5
    // through. With none left v is empty and may be stored for a moment, but the hasValue test
    // below then ends the parse.
    const std::string v = hasValue ? args[i + 1] : std::string();
    bool ok = true;
    ServerSettings& s = o.server;
    if (a == "--host") s.host = v;
    else if (a == "--port") ok = ParseNumber(v, 0, 65535, s.port);
    else if (a == "--sqlite") o.sqlitePath = v;
    else if (a == "--redis") o.redis = v;
    else if (a == "--data-dir") o.dataDir = v;
    else if (a == "--web") o.webDir = v;
    else if (a == "--tls-cert") o.tlsCert = v;
    else if (a == "--tls-key") o.tlsKey = v;
    else if (a == "--rows") ok = ParseNumber(v, 1, 1000, s.service.rows);
    else if (a == "--min-score") ok = ParseNumber<int64_t>(v, INT32_MIN, INT32_MAX, s.service.minScore);
    else if (a == "--max-score") ok = ParseNumber<int64_t>(v, INT32_MIN, INT32_MAX, s.service.maxScore);
    else if (a == "--rate-limit") ok = ParseNumber(v, 0.0, 1e9, s.rateLimit);
    else if (a == "--rate-burst") ok = ParseNumber(v, 1.0, 1e9, s.rateBurst);
    else if (a == "--request-timeout") ok = ParseNumber(v, 10, 3600000, s.requestTimeoutMs);
    else if (a == "--idle-timeout") ok = ParseNumber(v, 10, 3600000, s.idleTimeoutMs);
    else if (a == "--max-connections") ok = ParseNumber<size_t>(v, 1, 100000, s.maxConnections);
    else if (a == "--max-connections-per-address") ok = ParseNumber<size_t>(v, 1, 100000, s.maxConnectionsPerAddress);
    else if (a == "--trusted-proxy") ok = CanonicalAddress(v, s.trustedProxy);
    else if (a == "--max-regions") ok = ParseNumber<int64_t>(v, 1, 100'000'000, s.service.maxRegions);
    else if (a == "--log-level") o.logLevel = v;
    else if (a == "--verified-only") {
      // Another word than on or off stores Both in the next line, but ok is false by then and the
      // parse fails.
      ok = v == "on" || v == "off";
      s.service.ranking = v == "on" ? ServiceSettings::Boards::Checked : ServiceSettings::Boards::Both;
    } else if (a == "--check-workers") ok = ParseNumber(v, 1, 1024, o.checkWorkers);
    else if (a == "--check-queue") ok = ParseNumber<size_t>(v, 1, 100000, o.checkQueue);
    else {
      // rfind with position 0 can match only at the start, so this is a prefix test: "--prot" is
      // an unknown option, "-x" and "8080" are unknown arguments.
      error = a.rfind("--", 0) == 0 ? "unknown option " + a : "unknown argument " + a;
      return false;
    }
    // Tested before ok: a --port given last has failed to parse an empty text, yet the message
    // should say that the value is missing, not that it is bad.
    if (!hasValue) {
      error = "option " + a + " needs a value";
      return false;
    }
    // Steps over the value, so that the loop's own ++i lands on the next option.
    ++i;
    if (!ok) {
      error = "bad value for " + a + ": " + v;
      return false;
    }
  }
  // sqlitePath is still empty here unless --sqlite was given, so the default file does not clash
  // with --redis.
  if (!o.sqlitePath.empty() && !o.redis.empty()) {
    error = "--sqlite and --redis exclude each other";
    return false;
  }
  // The two differ in emptiness just when one of them is missing; both empty means plain http.
  if (o.tlsCert.empty() != o.tlsKey.empty()) {
    error = "--tls-cert and --tls-key go together";
    return false;
  }
  // Equal bounds pass and allow a single score. The defaults take part as well: --min-score
  // 200000000 alone is refused against the default highest score of 100000000.
  if (o.server.service.minScore > o.server.service.maxScore) {
    error = "--min-score is above --max-score";
    return false;
  }
  return true;
}

}  // namespace lbs
