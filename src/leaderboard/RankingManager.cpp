// The ranking screen's states (loading, shown, no answer) and the spinner's step.
#include "leaderboard/RankingManager.h"

#include "platform/GameObject.h"
#include "platform/Log.h"

namespace Marvolt {

void RankingManager::Fields(lb::FieldList<RankingManager>& f) {
  f("me", &RankingManager::me)("content", &RankingManager::content)("LoadingImage", &RankingManager::LoadingImage)(
      "TransformView", &RankingManager::TransformView)("NoAnswerView", &RankingManager::NoAnswerView)(
      "PlayerNameText", &RankingManager::PlayerNameText);
}

void RankingManager::Methods(lb::MethodList<RankingManager>& m) {
  m("OnClickClose", &RankingManager::OnClickClose)("OnClickRetry", &RankingManager::OnClickRetry);
}

void RankingManager::Awake() {
  // The latest screen wins: no check for an earlier one.
  instance_ = this;
  // Only a scene root can outlive a load: the screen's copy as a whole.
  lb::Transform* top = transform();
  while (top->parent()) top = top->parent();
  DontDestroyOnLoad(top->gameObject());
}

void RankingManager::OnDestroy() {
  if (instance_.Get() == this) instance_ = nullptr;
}

void RankingManager::OnEnable() { Fetch(); }

void RankingManager::Fetch() {
  if (me) me->gameObject()->SetActive(false);
  if (LoadingImage) LoadingImage->SetActive(true);
  if (TransformView) TransformView->SetActive(false);
  if (NoAnswerView) NoAnswerView->SetActive(false);
  LeaderboardManagerCS* client = LeaderboardManagerCS::Instance();
  if (!client) {
    lb::Log::Warning("ranking: no leaderboard client in the scene");
    if (LoadingImage) LoadingImage->SetActive(false);
    if (NoAnswerView) NoAnswerView->SetActive(true);
    return;
  }
  if (PlayerNameText) PlayerNameText->text = "Playing as " + client->lName;
  // Both callbacks run only while `content` lives, and it is part of this screen.
  client->GetRankingFromServer(
      content.Get(),
      [this] {
        if (LoadingImage) LoadingImage->SetActive(false);
        if (TransformView) TransformView->SetActive(true);
      },
      me ? me->gameObject() : nullptr,
      [this] {
        if (LoadingImage) LoadingImage->SetActive(false);
        if (NoAnswerView) NoAnswerView->SetActive(true);
        EmitEvent("ui", {{"op", "RankingNoAnswer"}});
      });
}

void RankingManager::OnClickRetry() {
  EmitEvent("ui", {{"op", "RankingRetry"}});
  Fetch();
}

void RankingManager::OnClickClose() {
  EmitEvent("ui", {{"op", "RankingClose"}});
  lb::Transform* parent = transform()->parent();
  Destroy(parent ? static_cast<lb::Object*>(parent->gameObject()) : gameObject());
}

void LoadingLeaderboardCS::Update() {
  lb::Transform* t = transform();
  erot = t->localEulerAngles();
  erot.z -= 3.0f;
  t->SetLocalEulerAngles(erot);
}

}  // namespace Marvolt
