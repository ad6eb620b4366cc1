// Fuzzes the ranking decoder: the first byte is the screen's row count (-8 to 23), the next part
// up to a NUL the player's name, the rest the server's answer. Whatever the answer, the decoder
// returns without throwing, fills no more rows than the screen has and none with a rank at or
// past the row count, reports its own entry only under the player's name, and an answer it
// cannot read as a list leaves everything as it was.
#include "FuzzSupport.h"

#include "leaderboard/RankingData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static lbfuzz::QuietLog quiet;
  if (size == 0) return 0;
  const int rows = int(data[0] % 32) - 8;
  const auto parts = lbfuzz::SplitParts(data + 1, size - 1, 2);
  const std::string_view own = parts.size() == 2 ? parts[0] : std::string_view("Player42");
  const std::string_view body = parts.back();
  const Marvolt::RankingData d = Marvolt::DecodeRanking(body, own, rows);
  LB_FUZZ_CHECK(d.rows.size() <= std::size_t(std::max(rows, 0)));
  for (const Marvolt::RankingEntry& e : d.rows) {
    LB_FUZZ_CHECK(e.rank < rows);
    LB_FUZZ_CHECK(e.own == (e.name == own));
  }
  if (d.own) LB_FUZZ_CHECK(d.own->own && d.own->name == own);
  if (d.outcome == Marvolt::RankingData::Outcome::NotRanking) LB_FUZZ_CHECK(d.rows.empty() && !d.own);
  LB_FUZZ_CHECK((d.outcome == Marvolt::RankingData::Outcome::Complete) == d.error.empty());
  // The same answer decodes the same way: nothing is kept between calls.
  const Marvolt::RankingData again = Marvolt::DecodeRanking(body, own, rows);
  LB_FUZZ_CHECK(again.rows == d.rows && again.outcome == d.outcome && again.own == d.own);
  return 0;
}
