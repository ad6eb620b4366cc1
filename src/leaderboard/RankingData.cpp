// Decoding the ranking answer under the capped JSON reader.
#include "leaderboard/RankingData.h"

#include "platform/Json.h"

#include <charconv>
#include <limits>

namespace Marvolt {

namespace {

/// An integer member: a JSON integer, or a string of decimal digits (an optional "-" first),
/// within 32 bits. Anything else is unreadable.
std::optional<int> ReadInt(const nlohmann::json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end()) return std::nullopt;
  if (it->is_number_integer()) {
    const auto v = it->get<long long>();
    if (it->is_number_unsigned() && it->get<unsigned long long>() > unsigned(std::numeric_limits<int>::max()))
      return std::nullopt;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return int(v);
  }
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    const bool digits = !s.empty() && s.find_first_not_of("0123456789", s[0] == '-' ? 1 : 0) == std::string::npos &&
                        s != "-";
    int v = 0;
    if (!digits) return std::nullopt;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

}  // namespace

bool IsRunId(std::string_view id) {
  return id.size() == 16 && id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

RankingData DecodeRanking(std::string_view body, std::string_view ownName, int rowCount) {
  RankingData d;
  lb::JsonLimits limits;
  limits.maxBytes = kMaxRankingBytes;
  // An array of flat objects needs two levels; a little room for members the client ignores.
  limits.maxDepth = 8;
  lb::JsonResult parsed = lb::ParseJson(body, limits);
  if (!parsed) {
    d.error = "the answer " + parsed.error;
    return d;
  }
  const nlohmann::json& list = *parsed.value;
  if (!list.is_array()) {
    d.error = "the answer is not a list";
    return d;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& e = list[i];
    // The name is read first, then the score, then the rank.
    const auto name = e.is_object() ? e.find("name") : e.end();
    if (!e.is_object() || name == e.end() || !name->is_string()) {
      d.outcome = RankingData::Outcome::BadEntry;
      d.error = "entry " + std::to_string(i) + " has no name";
      return d;
    }
    const std::optional<int> score = ReadInt(e, "score");
    const std::optional<int> rank = score ? ReadInt(e, "rank") : std::nullopt;
    if (!score || !rank) {
      d.outcome = RankingData::Outcome::BadEntry;
      d.error = "entry " + std::to_string(i) + " has no readable " + (score ? "rank" : "score");
      return d;
    }
    RankingEntry entry{*rank, name->get<std::string>(), *score, name->get_ref<const std::string&>() == ownName, {}};
    // Only what the server's ids look like goes on into an address.
    if (const auto run = e.find("run");
        run != e.end() && run->is_string() && IsRunId(run->get_ref<const std::string&>()))
      entry.run = run->get<std::string>();
    if (entry.own) d.own = entry;
    // A rank at or past the row count ends the list; so does running out of rows, which a
    // list with repeated or negative ranks would otherwise do past the last row.
    if (*rank >= rowCount || int(i) >= rowCount) break;
    d.rows.push_back(std::move(entry));
  }
  d.outcome = RankingData::Outcome::Complete;
  return d;
}

}  // namespace Marvolt
