// The ranking answer of the leaderboard server, decoded without touching any scene object: a
// JSON array of {"rank", "name", "score"} read in the order received, cut where the screen runs
// out of rows. Pure and total over any byte buffer, so a fuzzer can drive it directly.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Marvolt {

struct RankingEntry {
  int rank = 0;
  std::string name;
  int score = 0;
  /// The entry carries the player's own leaderboard name.
  bool own = false;
  /// The id of the entry's checked run (GET /v1/runs/ID); empty when the board has none.
  std::string run;
  friend bool operator==(const RankingEntry&, const RankingEntry&) = default;
};

struct RankingData {
  enum class Outcome {
    NotRanking,  ///< not a JSON array (or too large, too deep): nothing may change on screen
    BadEntry,    ///< an entry lacks a readable member: the rows before it stand, later ones keep their state
    Complete,    ///< read to the end of the list or of the rows: the rows past `rows` are hidden
  };
  Outcome outcome = Outcome::NotRanking;
  /// Entry i goes to row i, whatever its rank.
  std::vector<RankingEntry> rows;
  /// The player's own entry, when one was read (the last, should the name come twice).
  std::optional<RankingEntry> own;
  /// What was wrong, for the log; empty when complete.
  std::string error;
};

/// A run id as the server gives them: 16 lower-case hex digits. Anything else never goes into
/// an address.
bool IsRunId(std::string_view id);

/// Largest ranking answer read; the HTTP client's text cap comes first in practice.
inline constexpr std::size_t kMaxRankingBytes = std::size_t(1) << 20;

/// Decodes a ranking answer for a screen of `rowCount` rows and the player named `ownName`.
/// With N rows and ranks in order, ranks 1 to N-1 are listed: the entry whose rank is not less
/// than N ends the list (its own-name check still counts). Never throws.
RankingData DecodeRanking(std::string_view body, std::string_view ownName, int rowCount);

}  // namespace Marvolt
