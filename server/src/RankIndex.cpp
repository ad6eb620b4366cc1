// The order index: per region, a red-black tree that keeps subtree sizes (libstdc++'s policy
// tree) ordered by the ranking order, and a hash map from name to score to find a player's key.
#include "RankIndex.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <unordered_map>

namespace lbs {

namespace {
// A board holds its players twice: in a tree sorted by rank, for places and tops, and in a map by
// name, whose score is needed to rebuild a player's tree key. Put and Remove change both together
// and keep the count of non-empty regions; Offer goes through Put. The const lookups do not create
// boards.
struct Key {
  int64_t score;
  std::string name;
};
// The name has to decide between equal scores: the tree takes two keys that do not order as one,
// and would drop the second player.
struct KeyOrder {
  bool operator()(const Key& a, const Key& b) const { return RanksBefore(a.score, a.name, b.score, b.name); }
};
using OrderTree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, KeyOrder, __gnu_pbds::rb_tree_tag,
                                   __gnu_pbds::tree_order_statistics_node_update>;
}  // namespace

struct RankIndex::Board {
  OrderTree order;
  std::unordered_map<std::string, int64_t> scores;
};

RankIndex::RankIndex() = default;
RankIndex::~RankIndex() = default;

void RankIndex::Put(const std::string& region, const std::string& name, int64_t score) {
  auto& slot = boards[region];
  if (!slot) slot = std::make_unique<Board>();
  Board& b = *slot;
  auto it = b.scores.find(name);
  if (it != b.scores.end()) {
    if (it->second == score) return;
    // The old key must leave the tree while the old score is still known; once overwritten, the
    // key could not be found.
    b.order.erase(Key{it->second, name});
    it->second = score;
  } else {
    // Asked before the emplace, so it is true for a new board and for one that Remove emptied and
    // left in the map.
    if (b.scores.empty()) ++regions;
    b.scores.emplace(name, score);
  }
  b.order.insert(Key{score, name});
}

void RankIndex::Remove(const std::string& region, const std::string& name) {
  auto b = boards.find(region);
  if (b == boards.end()) return;
  auto it = b->second->scores.find(name);
  if (it == b->second->scores.end()) return;
  b->second->order.erase(Key{it->second, name});
  b->second->scores.erase(it);
  if (b->second->scores.empty()) --regions;
}

bool RankIndex::Offer(const std::string& region, const std::string& name, int64_t score) {
  std::optional<int64_t> old = ScoreOf(region, name);
  if (old && *old >= score) return false;
  Put(region, name, score);
  return true;
}

std::optional<int64_t> RankIndex::ScoreOf(const std::string& region, const std::string& name) const {
  auto b = boards.find(region);
  if (b == boards.end()) return std::nullopt;
  auto it = b->second->scores.find(name);
  if (it == b->second->scores.end()) return std::nullopt;
  return it->second;
}

std::optional<Entry> RankIndex::EntryOf(const std::string& region, const std::string& name) const {
  std::optional<int64_t> score = ScoreOf(region, name);
  if (!score) return std::nullopt;
  const Board& b = *boards.at(region);
  // order_of_key counts the keys ranked before this one: 0 for the leader, whose place is 1.
  auto place = static_cast<int64_t>(b.order.order_of_key(Key{*score, name}));
  return Entry{place + 1, name, *score};
}

std::vector<Entry> RankIndex::Top(const std::string& region, int64_t count) const {
  std::vector<Entry> out;
  auto b = boards.find(region);
  if (b == boards.end() || count <= 0) return out;
  int64_t rank = 1;
  for (auto it = b->second->order.begin(); it != b->second->order.end() && rank <= count; ++it, ++rank)
    out.push_back(Entry{rank, it->name, it->score});
  return out;
}

std::vector<std::string> RankIndex::Regions(size_t offset, size_t count) const {
  std::vector<std::string> out;
  // Emptied boards do not use up the offset: with a, b (empty) and c, offset 1 and count 1 give c.
  for (auto it = boards.begin(); it != boards.end() && out.size() < count; ++it) {
    if (it->second->scores.empty()) continue;
    if (offset > 0) --offset;
    else out.push_back(it->first);
  }
  return out;
}

size_t RankIndex::Size(const std::string& region) const {
  auto b = boards.find(region);
  return b == boards.end() ? 0 : b->second->scores.size();
}

}  // namespace lbs
