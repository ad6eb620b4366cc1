// Showing one ranking entry in a row.
#include "leaderboard/RankingItem.h"

#include <cstdint>

namespace Marvolt {

void RankingItem::Fields(lb::FieldList<RankingItem>& f) {
  f("pname", &RankingItem::pname)("avatarImage", &RankingItem::avatarImage)(
      "avatarSprites", &RankingItem::avatarSprites)("ScoreTxt", &RankingItem::ScoreTxt)(
      "firstPlaceSprite", &RankingItem::firstPlaceSprite)("secondPlaceSprite", &RankingItem::secondPlaceSprite)(
      "thirdPlaceSprite", &RankingItem::thirdPlaceSprite)("NormalSprite", &RankingItem::NormalSprite)(
      "RankText", &RankingItem::RankText)("cupImage", &RankingItem::cupImage)("You", &RankingItem::You);
}

namespace {
/// The last UTF-16 unit of a UTF-8 text: the low surrogate for characters past U+FFFF. A
/// malformed ending counts as its last byte.
uint32_t LastUtf16Unit(const std::string& s) {
  std::size_t start = s.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && s.size() - start < 4) --start;
  const auto lead = static_cast<unsigned char>(s[start]);
  const std::size_t length = s.size() - start;
  const std::size_t expected = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
  if (expected != length) return static_cast<unsigned char>(s.back());
  uint32_t code = expected == 1 ? lead : lead & (0xFF >> (expected + 1));
  for (std::size_t i = start + 1; i < s.size(); ++i) code = code << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
  return code > 0xFFFF ? 0xDC00 + ((code - 0x10000) & 0x3FF) : code;
}
}  // namespace

int RankingItem::AvatarIndex(const std::string& name, int count) {
  if (count <= 0 || name.empty()) return 0;
  return int(LastUtf16Unit(name) % uint32_t(count));
}

void RankingItem::SetRankItem(int rank, const std::string& _pname, int _score) {
  if (avatarImage && !avatarSprites.empty())
    avatarImage->sprite = avatarSprites[std::size_t(AvatarIndex(_pname, int(avatarSprites.size())))];
  if (pname) pname->text = _pname;
  if (cupImage) {
    cupImage->sprite = rank == 1   ? firstPlaceSprite
                       : rank == 2 ? secondPlaceSprite
                       : rank == 3 ? thirdPlaceSprite
                                   : NormalSprite;
  }
  // The avatar stays the one chosen from the name; only the label says who it is.
  if (You && pname) pname->text = "YOU";
  if (ScoreTxt) ScoreTxt->text = std::to_string(_score);
  if (RankText) {
    RankText->text = std::to_string(rank);
    if (rank <= 3) RankText->text.clear();
  }
}

}  // namespace Marvolt
