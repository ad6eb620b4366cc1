// One row of the ranking screen: cup or badge with the place, avatar, name and score. The list
// rows and the player's own row (`You`, which reads "YOU") are rows of this kind; every picture
// and label comes from the screen's template.
#pragma once

#include "leaderboard/LeaderboardManagerCS.h"
#include "platform/Presentation.h"

#include <string>
#include <vector>

namespace Marvolt {

class RankingItem : public lb::Component, public RankingRowView {
  LB_COMPONENT(RankingItem)
public:
  lb::Ref<lb::Text> pname;
  lb::Ref<lb::Image> avatarImage;
  /// Sprite names of the avatar set.
  std::vector<std::string> avatarSprites;
  lb::Ref<lb::Text> ScoreTxt;
  std::string firstPlaceSprite;
  std::string secondPlaceSprite;
  std::string thirdPlaceSprite;
  std::string NormalSprite;
  lb::Ref<lb::Text> RankText;
  lb::Ref<lb::Image> cupImage;
  bool You = false;

  static void Fields(lb::FieldList<RankingItem>& f);
  void SetRankItem(int rank, const std::string& _pname, int _score) override;

  /// The avatar index of a name among `count` pictures: the last character's code modulo the
  /// count (a name's last UTF-16 unit, so names outside ASCII choose as they would elsewhere).
  /// An empty name has no last character and gets the first avatar.
  static int AvatarIndex(const std::string& name, int count);
};

}  // namespace Marvolt
