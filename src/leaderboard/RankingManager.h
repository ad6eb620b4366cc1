// The ranking screen: a loading indicator while the ranking is fetched, then the list of rows
// and the player's own row. When no server answers (or the answer cannot be read) it says so
// and offers a retry rather than spinning forever. The close button removes the whole screen.
#pragma once

#include "leaderboard/RankingItem.h"
#include "platform/Presentation.h"
#include "platform/World.h"

namespace Marvolt {

class RankingManager : public lb::Component {
  LB_COMPONENT(RankingManager)
public:
  /// The ranking screen created last, or nullptr once it is gone.
  static RankingManager* Instance() { return instance_.Get(); }

  lb::Ref<RankingItem> me;
  lb::Ref<lb::Transform> content;
  lb::Ref<lb::GameObject> LoadingImage;
  lb::Ref<lb::GameObject> TransformView;
  /// Shown instead of the spinner when the fetch failed; holds the retry button.
  lb::Ref<lb::GameObject> NoAnswerView;
  /// Shows the player's leaderboard name.
  lb::Ref<lb::Text> PlayerNameText;

  static void Fields(lb::FieldList<RankingManager>& f);
  static void Methods(lb::MethodList<RankingManager>& m);
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  void OnClickClose();
  /// Fetches again after a failed fetch.
  void OnClickRetry();
  /// Asks for a new leaderboard name; a refused one is explained and changes nothing.
  void OnClickEditName();

private:
  void Fetch();
  static inline lb::Ref<RankingManager> instance_;
};

/// The loading indicator: turns clockwise by 3 degrees every frame.
class LoadingLeaderboardCS : public lb::Component {
  LB_COMPONENT(LoadingLeaderboardCS)
public:
  glm::vec3 erot{0.0f};
  void Update() override;
};

}  // namespace Marvolt
