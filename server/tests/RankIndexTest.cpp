// The in-memory order against a plain sort of the same scores: places and tops agree after
// many offers, including lowered ones that must not count and removals.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "RankIndex.h"

namespace lbs {
namespace {

TEST(RankIndexTest, AgreesWithASortedListAfterRandomOffers) {
  RankIndex index;
  std::map<std::string, int64_t> best;
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    std::string name = "n";
    name += std::to_string(rng() % 400);
    int64_t score = rng() % 50;  // few distinct scores: many ties
    bool changed = index.Offer("r", name, score);
    auto it = best.find(name);
    bool better = it == best.end() || it->second < score;
    EXPECT_EQ(changed, better);
    if (better) best[name] = score;
  }
  index.Remove("r", "n1");
  best.erase("n1");
  std::vector<Entry> sorted;
  for (const auto& [n, s] : best) sorted.push_back({0, n, s});
  std::sort(sorted.begin(), sorted.end(),
            [](const Entry& a, const Entry& b) { return RanksBefore(a.score, a.name, b.score, b.name); });
  std::vector<Entry> top = index.Top("r", 25);
  ASSERT_EQ(top.size(), 25u);
  for (size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(top[i].name, sorted[i].name);
    EXPECT_EQ(top[i].rank, static_cast<int64_t>(i + 1));
  }
  for (size_t i = 0; i < sorted.size(); i += 37) {
    auto e = index.EntryOf("r", sorted[i].name);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->rank, static_cast<int64_t>(i + 1)) << sorted[i].name;
  }
  EXPECT_FALSE(index.EntryOf("r", "n1"));
  EXPECT_FALSE(index.EntryOf("other", "n2"));
  EXPECT_EQ(index.Size("r"), best.size());
}

}  // namespace
}  // namespace lbs
