// Redis storage: command building per op, pipelined rounds per node, redirect handling, and
// reading the replies back into entries.
#include "RedisStore.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <cstring>

#include "Log.h"

namespace lbs {

namespace {
// Run turns a batch of ops into Calls, each a set of commands for one key's slot, and copies their
// replies into the results. RunCalls sends the Calls to the nodes named by the slot map, reads the
// replies in the order of sending, and repeats the redirected ones. The slot map holds indices
// into the list of nodes; LoadSlots fills it and MOVED replies correct it. Ensure and MarkDown
// open and close a node's connection, so that a dead node fails its own calls and not those of the
// others.
constexpr const char* kRegionsKey = "lanebeat:{regions}";
constexpr auto kRetryPause = std::chrono::milliseconds(1000);
constexpr int kMaxRounds = 5;

uint16_t Crc16(std::string_view data) {
  // CRC-16/XMODEM (polynomial 0x1021), the one Redis Cluster hashes keys with.
  static const auto table = [] {
    // Each entry is the remainder of one byte's eight shifts, so the loop below handles a byte per
    // step instead of a bit.
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      uint16_t c = static_cast<uint16_t>(i << 8);
      for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1);
      t[static_cast<size_t>(i)] = c;
    }
    return t;
  }();
  uint16_t crc = 0;
  for (char ch : data)
    crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ static_cast<unsigned char>(ch)) & 0xff]);
  return crc;
}

// Redis sends scores as the text of a double, hence strtod and rounding. A missing reply or one of
// another type counts as 0, so callers that must tell these apart check the type first.
int64_t ScoreFrom(const redisReply* r) {
  if (!r || r->type != REDIS_REPLY_STRING) return 0;
  return std::llround(std::strtod(r->str, nullptr));
}

// Splits at the last colon, so an IPv6 host keeps its own: "[::1]:6379" gives host "::1" and port
// 6379. An empty port parses as 0 and is refused. host may already be overwritten when the result
// is false.
bool ParseHostPort(const std::string& text, std::string& host, int& port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  char* end = nullptr;
  long p = std::strtol(text.c_str() + colon + 1, &end, 10);
  if (*end != '\0' || p <= 0 || p > 65535) return false;
  port = static_cast<int>(p);
  return true;
}
}  // namespace

// Follows the cluster's hash tag rule: only the text between the first brace and the next closing
// one is hashed, unless it is empty. "lanebeat:{eu}:scores" hashes "eu". The result must agree
// with the servers' own, or calls would meet a redirect.
int RedisKeySlot(std::string_view key) {
  size_t open = key.find('{');
  if (open != std::string_view::npos) {
    size_t close = key.find('}', open + 1);
    if (close != std::string_view::npos && close > open + 1) key = key.substr(open + 1, close - open - 1);
  }
  // Keeps the low 14 bits, giving a slot from 0 to 16383.
  return Crc16(key) & 16383;
}

std::string RedisRegionKey(std::string_view region) {
  std::string k = "lanebeat:{";
  k += region;
  k += "}:scores";
  return k;
}

std::string RedisRunKey(std::string_view id) {
  std::string k = "lanebeat:run:{";
  k += id;
  k += "}";
  return k;
}

namespace {
// Keeps the run unless the one stored under its id scored higher, in one step on the node.
constexpr const char* kPutRunScript =
    "local s = redis.call('HGET', KEYS[1], 's') "
    "if (not s) or tonumber(s) <= tonumber(ARGV[1]) then redis.call('HSET', KEYS[1], 's', ARGV[1], 'b', ARGV[2]) end "
    "return 1";
}  // namespace

// One unit of sending and retrying: its commands go to one node together and are sent again
// together. It owns its replies and frees them, so it can be moved but not copied.
struct RedisStore::Call {
  int slot = 0;
  // The call's commands, already in the protocol's wire form, and how many there are: each
  // call is one write of bytes to its node, with no per-argument copies or allocations.
  std::string wire;
  // RunCalls reads exactly this many replies. A wrong count would hand the next call on the
  // connection replies that are not its own.
  size_t commands = 0;
  std::vector<redisReply*> replies;
  // An index into nodes for the next round only, or -1 to go by the slot map.
  int askNode = -1;
  bool done = false;
  bool ok = false;
  std::string error;
  ~Call() {
    for (redisReply* r : replies) freeReplyObject(r);
  }
  Call() = default;
  Call(Call&& o) noexcept
      : slot(o.slot),
        wire(std::move(o.wire)),
        commands(o.commands),
        replies(std::move(o.replies)),
        askNode(o.askNode),
        done(o.done),
        ok(o.ok),
        error(std::move(o.error)) {
    o.replies.clear();
  }
  Call& operator=(Call&&) = delete;
  void Clear() {
    for (redisReply* r : replies) freeReplyObject(r);
    replies.clear();
  }
  // Writes an array of length-prefixed strings: {"SCARD", "k"} becomes *2, $5, SCARD, $1, k, each
  // ended by CR LF. The lengths let run bytes hold anything, line ends included. The arguments are
  // copied at once, since callers pass views of temporaries such as a std::to_string result.
  void Add(std::initializer_list<std::string_view> args) {
    AppendLength('*', args.size());
    for (std::string_view a : args) {
      AppendLength('$', a.size());
      wire.append(a);
      wire += "\r\n";
    }
    ++commands;
  }

private:
  void AppendLength(char kind, size_t n) {
    // A 64-bit length has at most 20 digits, so to_chars has room enough.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    wire += kind;
    wire.append(digits, end);
    wire += "\r\n";
  }
};

std::unique_ptr<RedisStore> RedisStore::Connect(const std::string& hostPort, std::string& error) {
  std::unique_ptr<RedisStore> s(new RedisStore());
  s->seed = hostPort;
  std::string host;
  int port = 0;
  if (!ParseHostPort(hostPort, host, port)) {
    error = "bad --redis address " + hostPort + " (want HOST:PORT)";
    return nullptr;
  }
  int first = s->NodeFor(host, port);
  Node& n = *s->nodes[static_cast<size_t>(first)];
  if (!s->Ensure(n)) {
    error = "cannot reach Redis at " + hostPort;
    return nullptr;
  }
  // Must come before LoadSlots, which leaves the map alone for a server without cluster support:
  // that server then keeps every slot. In a cluster, slots missing from the answer still lead to a
  // node that can redirect.
  s->slots.fill(first);
  if (!s->LoadSlots(n)) {
    error = "Redis at " + hostPort + " did not answer its slot map";
    return nullptr;
  }
  Log::Write(LogLevel::Info, s->Describe());
  return s;
}

RedisStore::~RedisStore() {
  for (auto& n : nodes)
    if (n->ctx) redisFree(n->ctx);
}

std::string RedisStore::Describe() const {
  return cluster ? "Redis Cluster via " + seed + " (" + std::to_string(nodes.size()) + " nodes known)"
                 : "Redis at " + seed;
}

// Finds the node or appends it without connecting. Nodes are not removed here, so the indices kept
// in slots and askNode stay good.
int RedisStore::NodeFor(const std::string& host, int port) {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i]->host == host && nodes[i]->port == port) return static_cast<int>(i);
  auto n = std::make_unique<Node>();
  n->host = host;
  n->port = port;
  // The vector holds pointers, so a Node& in use by RunCalls or LoadSlots survives its growth.
  nodes.push_back(std::move(n));
  return static_cast<int>(nodes.size() - 1);
}

bool RedisStore::Ensure(Node& n) {
  if (n.ctx) return true;
  // Within the pause after a failure the answer is an immediate no; otherwise each call to a dead
  // node could wait out the half-second connect timeout.
  if (Clock::now() < n.retryAt) return false;
  timeval connectTimeout{0, 500 * 1000};
  n.ctx = redisConnectWithTimeout(n.host.c_str(), n.port, connectTimeout);
  if (!n.ctx || n.ctx->err) {
    MarkDown(n, n.ctx ? n.ctx->errstr : "out of memory");
    return false;
  }
  // A stalled node costs a turn at most this long before its requests fail.
  timeval ioTimeout{1, 0};
  redisSetTimeout(n.ctx, ioTimeout);
  return true;
}

void RedisStore::MarkDown(Node& n, const std::string& why) {
  Log::Write(LogLevel::Warning, "Redis " + n.host + ":" + std::to_string(n.port) + " unavailable: " + why);
  if (n.ctx) redisFree(n.ctx);
  // After a failed read the connection cannot be kept, as a late reply would be taken for the
  // answer to a later command. Null makes Ensure reconnect and ends the reads still due from this
  // node in RunCalls.
  n.ctx = nullptr;
  n.retryAt = Clock::now() + kRetryPause;
}

bool RedisStore::LoadSlots(Node& n) {
  if (!Ensure(n)) return false;
  auto* r = static_cast<redisReply*>(redisCommand(n.ctx, "CLUSTER SLOTS"));
  if (!r) {
    MarkDown(n, n.ctx->errstr);
    return false;
  }
  if (r->type == REDIS_REPLY_ERROR) {
    // A server without cluster support holds every slot itself.
    bool standalone = std::strstr(r->str, "cluster support disabled") != nullptr;
    freeReplyObject(r);
    // Another error, such as a node still loading its data, leaves the map and the connection as
    // they were.
    if (!standalone) return false;
    cluster = false;
    return true;
  }
  cluster = true;
  if (r->type == REDIS_REPLY_ARRAY) {
    for (size_t i = 0; i < r->elements; ++i) {
      redisReply* range = r->element[i];
      // A range is its first slot, its last slot, the master, then any replicas; the replicas are
      // not used.
      if (range->type != REDIS_REPLY_ARRAY || range->elements < 3) continue;
      redisReply* master = range->element[2];
      if (master->type != REDIS_REPLY_ARRAY || master->elements < 2) continue;
      std::string host = master->element[0]->type == REDIS_REPLY_STRING ? master->element[0]->str : "";
      // A node that does not know its own address sends none, meaning the one it was reached at.
      if (host.empty()) host = n.host;
      int node = NodeFor(host, static_cast<int>(master->element[1]->integer));
      for (long long s = range->element[0]->integer; s <= range->element[1]->integer && s < 16384; ++s)
        if (s >= 0) slots[static_cast<size_t>(s)] = node;
    }
  }
  freeReplyObject(r);
  return true;
}

void RedisStore::RefreshSlots() {
  // Cleared first, so one request makes one attempt even when no node answers.
  refreshWanted = false;
  // LoadSlots may append to nodes and so invalidate this loop's iterators, but it does so only on
  // the way to returning true, when the loop is left at once.
  for (auto& n : nodes)
    if (n->ctx && LoadSlots(*n)) return;
}

// Each round sends the calls not yet done, then reads their replies node by node. On return each
// call is done, with ok set or an error text. The calls vector must not grow meanwhile, as perNode
// points into it.
void RedisStore::RunCalls(std::vector<Call>& calls) {
  for (int round = 0; round < kMaxRounds; ++round) {
    // Which node each pending call goes to this round, in the order they were appended.
    std::vector<std::vector<Call*>> perNode(nodes.size());
    bool any = false;
    for (Call& c : calls) {
      if (c.done) continue;
      int target = c.askNode >= 0 ? c.askNode : slots[static_cast<size_t>(c.slot)];
      Node& n = *nodes[static_cast<size_t>(target)];
      if (!Ensure(n)) {
        c.done = true;
        c.error = "the region's storage node is unavailable";
        continue;
      }
      if (c.askNode >= 0) {
        const char* asking = "ASKING";
        size_t len = 6;
        redisAppendCommandArgv(n.ctx, 1, &asking, &len);
      }
      // This only fills the connection's buffer; the first redisGetReply on the node writes it all
      // out, so many calls share a round trip.
      redisAppendFormattedCommand(n.ctx, c.wire.data(), c.wire.size());
      perNode[static_cast<size_t>(target)].push_back(&c);
      any = true;
    }
    if (!any) return;
    for (size_t ni = 0; ni < perNode.size(); ++ni) {
      Node& n = *nodes[ni];
      for (Call* c : perNode[ni]) {
        bool asked = c->askNode >= 0;
        // Reset before the replies are read, so the detour lasts one round unless a new ASK names
        // a node again.
        c->askNode = -1;
        c->Clear();
        size_t want = c->commands + (asked ? 1 : 0);
        bool lost = false;
        for (size_t k = 0; k < want; ++k) {
          void* reply = nullptr;
          // The context is null when an earlier call of this round lost the connection; the node's
          // remaining calls then fail without waiting.
          if (!n.ctx || redisGetReply(n.ctx, &reply) != REDIS_OK) {
            lost = true;
            break;
          }
          // The first reply belongs to ASKING, not to the call's own commands, and would shift the
          // positions that Run reads by.
          if (asked && k == 0) {
            freeReplyObject(reply);
            continue;
          }
          c->replies.push_back(static_cast<redisReply*>(reply));
        }
        if (lost) {
          if (n.ctx) MarkDown(n, n.ctx->errstr);
          // Not sent again: the node may or may not have carried the commands out before the
          // connection was lost.
          c->done = true;
          c->error = "the region's storage node is unavailable";
          continue;
        }
        // Redirects: MOVED updates the map for good, ASK sends this call once to the other node.
        bool retry = false;
        for (redisReply* r : c->replies) {
          if (r->type != REDIS_REPLY_ERROR) continue;
          std::string_view e(r->str, r->len);
          bool moved = e.substr(0, 6) == "MOVED ", ask = e.substr(0, 4) == "ASK ";
          if (moved || ask) {
            // "MOVED 866 db2:7002" leaves "866 db2:7002": atoi stops at the space and gives slot
            // 866, the rest gives host db2 and port 7002.
            std::string text(e.substr(moved ? 6 : 4));
            size_t sp = text.find(' ');
            std::string host;
            int port = 0;
            if (sp != std::string::npos && ParseHostPort(text.substr(sp + 1), host, port)) {
              if (host.empty()) host = n.host;
              int node = NodeFor(host, port);
              // NodeFor may have added a node. Growing perNode moves the inner vectors but not
              // their buffers, so the loop running over perNode[ni] goes on undisturbed.
              if (perNode.size() < nodes.size()) perNode.resize(nodes.size());
              int slot = std::atoi(text.c_str());
              if (moved && slot >= 0 && slot < 16384) {
                slots[static_cast<size_t>(slot)] = node;
                refreshWanted = true;
              }
              if (ask) c->askNode = node;
              retry = true;
              break;
            }
          } else if (e.substr(0, 8) == "TRYAGAIN") {
            // The node cannot serve the keys while their slot is moving; the same call goes out
            // again next round.
            retry = true;
            break;
          } else {
            Log::Write(LogLevel::Warning, "Redis error: " + std::string(e));
            c->done = true;
            c->error = e.substr(0, 11) == "CLUSTERDOWN" ? "the region's storage is down" : "storage error";
            break;
          }
        }
        if (!c->done && !retry) {
          c->done = true;
          c->ok = true;
        }
      }
    }
    // Once per round, after all replies are read: a reshard can redirect many calls at once, and
    // asking for the map on a connection with replies still due would mix them up.
    if (refreshWanted) RefreshSlots();
  }
  for (Call& c : calls) {
    if (c.done) continue;
    c.done = true;
    c.error = "too many redirects";
  }
}

// Answers by index into ops: false only for an upload that would open a region beyond the limit.
// Regions already known cost no request.
std::vector<bool> RedisStore::RegionsAllowed(std::span<const StoreOp> ops) {
  std::vector<bool> allowed(ops.size(), true);
  // Only a region this server has not seen needs asking about: one round for the batch.
  std::vector<std::string> unseen;
  int64_t limit = 0;
  for (const StoreOp& op : ops) {
    if (op.kind != StoreOp::Kind::Upload || op.regionLimit <= 0 || knownRegions.count(op.region)) continue;
    // One limit serves the whole batch, the one of the last upload seen here, so the ops are
    // expected to carry the same.
    limit = op.regionLimit;
    if (std::find(unseen.begin(), unseen.end(), op.region) == unseen.end()) unseen.push_back(op.region);
  }
  if (unseen.empty()) return allowed;
  std::vector<Call> ask(1);
  ask[0].slot = RedisKeySlot(kRegionsKey);
  ask[0].Add({"SCARD", kRegionsKey});
  for (const std::string& region : unseen) ask[0].Add({"SISMEMBER", kRegionsKey, region});
  RunCalls(ask);
  // Without an answer the cap cannot be told: the uploads go ahead rather than fail.
  if (!ask[0].ok || ask[0].replies[0]->type != REDIS_REPLY_INTEGER) return allowed;
  long long count = ask[0].replies[0]->integer;
  std::set<std::string> admitted;
  for (size_t k = 0; k < unseen.size(); ++k) {
    // Reply 0 is the count, so region k's answer is at k + 1.
    redisReply* member = ask[0].replies[k + 1];
    if (member->type == REDIS_REPLY_INTEGER && member->integer == 1) admitted.insert(unseen[k]);
    else if (count < limit) {
      admitted.insert(unseen[k]);
      // Counts regions admitted earlier in the batch: with a limit of 100 and 99 stored, the first
      // of two new regions gets in and the second does not.
      ++count;
    }
  }
  for (size_t i = 0; i < ops.size(); ++i)
    if (ops[i].kind == StoreOp::Kind::Upload && ops[i].regionLimit > 0 && !knownRegions.count(ops[i].region))
      allowed[i] = admitted.count(ops[i].region) > 0;
  return allowed;
}

// results must be as long as ops, with each result at its op's index.
void RedisStore::Run(std::span<const StoreOp> ops, std::span<StoreResult> results) {
  std::vector<Call> calls;
  // SIZE_MAX marks an op without a call to read back: a page, a refused upload or an empty
  // question. Indices are kept instead of pointers because calls grows while it is filled.
  std::vector<size_t> firstCall(ops.size(), SIZE_MAX);
  std::vector<size_t> pageOps;
  std::vector<bool> allowed = RegionsAllowed(ops);
  for (size_t i = 0; i < ops.size(); ++i) {
    const StoreOp& op = ops[i];
    if (op.kind == StoreOp::Kind::AllRegions) {
      // Pages run after the other ops, so they are read after the batch's uploads were sent.
      pageOps.push_back(i);
      continue;
    }
    if (!allowed[i]) {
      results[i].regionsFull = true;
      results[i].error = "too many regions";
      continue;
    }
    if (op.kind == StoreOp::Kind::PutRun || op.kind == StoreOp::Kind::GetRun) {
      const std::string key = RedisRunKey(op.runId);
      Call c;
      c.slot = RedisKeySlot(key);
      if (op.kind == StoreOp::Kind::PutRun)
        c.Add({"EVAL", kPutRunScript, "1", key, std::to_string(op.score), op.runBytes});
      else c.Add({"HGET", key, "b"});
      firstCall[i] = calls.size();
      calls.push_back(std::move(c));
      continue;
    }
    std::string key = RedisRegionKey(op.region);
    Call c;
    c.slot = RedisKeySlot(key);
    if (op.kind == StoreOp::Kind::Upload) {
      // GT lets a score only rise but still adds a new name, so a late or repeated lower score
      // changes nothing.
      c.Add({"ZADD", key, "GT", std::to_string(op.score), op.name});
    } else {
      // Both ends are inclusive: a top of 10 asks for 0 to 9. The reverse range puts equal scores
      // in descending byte order of name.
      if (op.top > 0) c.Add({"ZREVRANGE", key, "0", std::to_string(op.top - 1), "WITHSCORES"});
      if (!op.name.empty()) {
        c.Add({"ZREVRANK", key, op.name});
        c.Add({"ZSCORE", key, op.name});
      }
      if (c.commands == 0) {
        // With neither a top nor a name there is nothing to ask, and the empty answer is a
        // success.
        results[i].ok = true;
        continue;
      }
    }
    firstCall[i] = calls.size();
    calls.push_back(std::move(c));
    if (op.kind == StoreOp::Kind::Upload) {
      knownRegions.insert(op.region);
      // The page's list of regions; losing this entry only hides a region from the page.
      Call reg;
      // A call of its own, because this key hashes to another slot and may live on another node.
      reg.slot = RedisKeySlot(kRegionsKey);
      reg.Add({"SADD", kRegionsKey, op.region});
      calls.push_back(std::move(reg));
    }
  }
  if (!calls.empty()) RunCalls(calls);

  for (size_t i = 0; i < ops.size(); ++i) {
    if (firstCall[i] == SIZE_MAX) continue;
    const StoreOp& op = ops[i];
    Call& c = calls[firstCall[i]];
    StoreResult& r = results[i];
    r.ok = c.ok;
    r.error = c.error;
    // An unknown run comes back as a nil reply: ok stays true and run is left as it was.
    if (c.ok && op.kind == StoreOp::Kind::GetRun && c.replies[0]->type == REDIS_REPLY_STRING)
      r.run = std::string(c.replies[0]->str, c.replies[0]->len);
    if (c.ok && op.kind == StoreOp::Kind::PutRun && c.replies[0]->type == REDIS_REPLY_ERROR) {
      r.ok = false;
      r.error = "storage unavailable";
    }
    if (!c.ok || op.kind != StoreOp::Kind::Ranking) continue;
    // Replies stand in the order the commands were added: rank and score are at 1 and 2 after a
    // top, at 0 and 1 without one.
    size_t k = 0;
    if (op.top > 0) {
      redisReply* range = c.replies[k++];
      if (range->type == REDIS_REPLY_ARRAY)
        for (size_t e = 0; e + 1 < range->elements; e += 2)
          r.top.push_back(Entry{static_cast<int64_t>(e / 2 + 1),
                                std::string(range->element[e]->str, range->element[e]->len),
                                ScoreFrom(range->element[e + 1])});
    }
    if (!op.name.empty()) {
      redisReply* rank = c.replies[k];
      redisReply* score = c.replies[k + 1];
      // Both are nil for a player not on the board, and own is then not set. ZREVRANK counts from
      // 0, places from 1.
      if (rank->type == REDIS_REPLY_INTEGER && score->type == REDIS_REPLY_STRING)
        r.own = Entry{rank->integer + 1, op.name, ScoreFrom(score)};
    }
  }

  for (size_t i : pageOps) {
    StoreResult& r = results[i];
    std::vector<Call> list(1);
    list[0].slot = RedisKeySlot(kRegionsKey);
    list[0].Add({"SMEMBERS", kRegionsKey});
    RunCalls(list);
    // The answer adds regions stored by other processes. If it fails, the page is still built from
    // the regions known here.
    if (list[0].ok && list[0].replies[0]->type == REDIS_REPLY_ARRAY) {
      for (size_t e = 0; e < list[0].replies[0]->elements; ++e)
        knownRegions.emplace(list[0].replies[0]->element[e]->str, list[0].replies[0]->element[e]->len);
    }
    // Only the page's regions are read: the set is sorted, the page a slice of it.
    r.regionTotal = static_cast<int64_t>(knownRegions.size());
    std::vector<std::string> regions;
    auto from = knownRegions.begin();
    // Capped at the end: offset 40 among 30 regions gives an empty page.
    std::advance(from, std::min<size_t>(static_cast<size_t>(ops[i].regionOffset), knownRegions.size()));
    for (auto it = from; it != knownRegions.end() && regions.size() < static_cast<size_t>(ops[i].regionCount); ++it)
      regions.push_back(*it);
    std::vector<Call> tops;
    for (const std::string& region : regions) {
      Call c;
      std::string key = RedisRegionKey(region);
      c.slot = RedisKeySlot(key);
      // A top of 0 must not become the end index -1, which Redis reads as the last entry and would
      // return the whole board.
      c.Add({"ZREVRANGE", key, "0", std::to_string(std::max<int64_t>(ops[i].top, 1) - 1), "WITHSCORES"});
      tops.push_back(std::move(c));
    }
    RunCalls(tops);
    r.ok = true;
    for (size_t k = 0; k < regions.size(); ++k) {
      // A region whose node is down is left off the page rather than failing the whole page.
      if (!tops[k].ok || tops[k].replies[0]->type != REDIS_REPLY_ARRAY) continue;
      RegionTop top{regions[k], {}};
      redisReply* range = tops[k].replies[0];
      for (size_t e = 0; e + 1 < range->elements; e += 2)
        top.entries.push_back(Entry{static_cast<int64_t>(e / 2 + 1),
                                    std::string(range->element[e]->str, range->element[e]->len),
                                    ScoreFrom(range->element[e + 1])});
      // A region with no scores yet has an empty range and is not shown, though regionTotal counts
      // it.
      if (!top.entries.empty()) r.regions.push_back(std::move(top));
    }
  }
}

}  // namespace lbs
