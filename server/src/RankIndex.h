// The in-memory order of every region's board, kept beside the SQLite file so that a player's
// place and a region's top cost O(log n) instead of a COUNT over the table per request.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Store.h"

namespace lbs {

class RankIndex {
public:
  RankIndex();
  ~RankIndex();
  RankIndex(const RankIndex&) = delete;
  RankIndex& operator=(const RankIndex&) = delete;

  /// Sets (region, name) to `score` when it is better than the one held (or none is). True when
  /// the board changed.
  bool Offer(const std::string& region, const std::string& name, int64_t score);
  /// Sets the score unconditionally (loading from the file).
  void Put(const std::string& region, const std::string& name, int64_t score);
  void Remove(const std::string& region, const std::string& name);
  std::optional<int64_t> ScoreOf(const std::string& region, const std::string& name) const;
  /// The player's entry with its 1-based place, if on the board.
  std::optional<Entry> EntryOf(const std::string& region, const std::string& name) const;
  std::vector<Entry> Top(const std::string& region, int64_t count) const;
  /// Up to `count` regions with scores from the `offset`-th on, in byte order.
  std::vector<std::string> Regions(size_t offset, size_t count) const;
  /// Regions with at least one score.
  size_t RegionCount() const { return regions; }
  size_t Size(const std::string& region) const;

private:
  struct Board;
  std::map<std::string, std::unique_ptr<Board>> boards;
  size_t regions = 0;
};

}  // namespace lbs
