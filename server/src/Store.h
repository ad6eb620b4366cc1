// What the server asks of a storage backend: keep the best score per (region, name), answer a
// region's top and one player's place, and keep the replay files of checked runs by id. Requests come in batches (all
// that one turn of the event loop gathered) so that a networked backend can pipeline them into one round trip.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lbs {

/// One row of a ranking: 1-based place, name, score. Equal scores are ordered by name in
/// descending byte order, in every backend (the order of a Redis sorted set read backwards).
struct Entry {
  int64_t rank = 0;
  std::string name;
  int64_t score = 0;
};

struct RegionTop {
  std::string region;
  std::vector<Entry> entries;
};

struct StoreOp {
  enum class Kind { Upload, Ranking, AllRegions, PutRun, GetRun };
  Kind kind = Kind::Ranking;
  std::string region;
  std::string name;   // Upload: the player; Ranking: the asker (may be empty)
  int64_t score = 0;  // Upload
  int64_t top = 0;    // Ranking, AllRegions: entries wanted from the top
  // Upload: a region not yet on the board is refused when this many are (0: no cap).
  int64_t regionLimit = 0;
  // AllRegions: the page of regions wanted, in byte order.
  int64_t regionOffset = 0;
  int64_t regionCount = 0;
  // PutRun, GetRun: the checked run's id; PutRun: its replay file, kept unless the run stored
  // under the id has a higher `score`.
  std::string runId{};
  std::string runBytes{};
};

struct StoreResult {
  bool ok = false;
  std::string error;               // when !ok: one line, safe to show the client
  bool regionsFull = false;        // when !ok: the upload would open a region past the cap
  std::vector<Entry> top;          // Ranking: the first `top` entries
  std::optional<Entry> own;        // Ranking: the asker's entry when the asker is on the board
  std::vector<RegionTop> regions;  // AllRegions: the page's regions with their tops, in byte order
  int64_t regionTotal = 0;         // AllRegions: regions on the board in all
  std::optional<std::string> run;  // GetRun: the replay file, when there is one
};

class Store {
public:
  virtual ~Store() = default;
  /// Runs every op and fills results[i] for ops[i]. Ops on one region take effect in order.
  virtual void Run(std::span<const StoreOp> ops, std::span<StoreResult> results) = 0;
  /// One line naming the backend for the start-up log.
  virtual std::string Describe() const = 0;
};

/// Strict weak order of a ranking: higher score first, then name in descending byte order.
inline bool RanksBefore(int64_t scoreA, const std::string& nameA, int64_t scoreB, const std::string& nameB) {
  if (scoreA != scoreB) return scoreA > scoreB;
  return nameA > nameB;
}

}  // namespace lbs
