// The ranking screen's states (loading, shown, no answer) and the spinner's step.
#include "leaderboard/RankingManager.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/NativeServices.h"
#include "platform/SingleInstance.h"

namespace Marvolt {

// Moves one ranking screen between three views. Fetch shows the spinner and hides the list and the
// no-answer view, then one of the two callbacks handed to the leaderboard client swaps the spinner
// for the list or for the no-answer view. Enabling the screen and pressing retry both go through
// Fetch. The name dialog and the close button work outside that cycle, and a separate component
// turns the spinner.
void RankingManager::Fields(lb::FieldList<RankingManager>& f) {
  f("me", &RankingManager::me)("content", &RankingManager::content)("LoadingImage", &RankingManager::LoadingImage)(
      "TransformView", &RankingManager::TransformView)("NoAnswerView", &RankingManager::NoAnswerView)(
      "PlayerNameText", &RankingManager::PlayerNameText);
}

void RankingManager::Methods(lb::MethodList<RankingManager>& m) {
  m("OnClickClose", &RankingManager::OnClickClose)("OnClickRetry", &RankingManager::OnClickRetry)(
      "OnClickEditName", &RankingManager::OnClickEditName);
}

void RankingManager::Awake() {
  // The latest screen wins: no check for an earlier one.
  lb::TrackInstance(instance_);
  instance_ = this;
  // Only a scene root can outlive a load: the screen's copy as a whole.
  lb::Transform* top = transform();
  while (top->parent()) top = top->parent();
  DontDestroyOnLoad(top->gameObject());
}

void RankingManager::OnDestroy() {
  // A newer screen may already have taken the slot in its own Awake, so an older one going away
  // must leave it alone.
  if (instance_.Get() == this) instance_ = nullptr;
}

void RankingManager::OnEnable() { Fetch(); }

void RankingManager::Fetch() {
  // The own-player row starts hidden on every fetch, so a row left from an earlier answer cannot
  // show while the new one is loading.
  if (me) me->gameObject()->SetActive(false);
  if (LoadingImage) LoadingImage->SetActive(true);
  if (TransformView) TransformView->SetActive(false);
  if (NoAnswerView) NoAnswerView->SetActive(false);
  LeaderboardManagerCS* client = LeaderboardManagerCS::Instance();
  // Without a client neither callback would ever run, so the spinner has to be ended here.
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
        // The list has been hidden since Fetch began, so rows that a broken answer filled only in
        // part stay out of sight.
        if (LoadingImage) LoadingImage->SetActive(false);
        if (NoAnswerView) NoAnswerView->SetActive(true);
        EmitEvent("ui", {{"op", "RankingNoAnswer"}});
      });
}

void RankingManager::OnClickRetry() {
  EmitEvent("ui", {{"op", "RankingRetry"}});
  Fetch();
}

void RankingManager::OnClickEditName() {
  EmitEvent("ui", {{"op", "RankingEditName"}});
  LeaderboardManagerCS* client = LeaderboardManagerCS::Instance();
  if (!client) {
    lb::Log::Warning("ranking: no leaderboard client in the scene; the name cannot be changed");
    return;
  }
  // The screen may be closed (and gone) before the player answers.
  lb::Ref<RankingManager> screen = this;
  lb::Native().Prompt(lb::PromptKind::PlainText, "YOUR NAME", "1 to 32 characters, seen by everyone", {client->lName},
                      {"Cancel", "Ok"}, [screen](const std::string& button, const std::vector<std::string>& inputs) {
                        if (button != "Ok" || inputs.empty()) return;
                        std::string why;
                        const std::string name = LeaderboardManagerCS::CheckPlayerName(inputs.front(), why);
                        // An empty result means the name was refused, and `why` then holds the
                        // text for the player.
                        if (name.empty()) {
                          lb::Native().Alert("NAME NOT CHANGED", why, {"Ok"}, nullptr);
                          return;
                        }
                        // Looked up again because the client may have gone while the dialog was
                        // open.
                        LeaderboardManagerCS* board = LeaderboardManagerCS::Instance();
                        if (!board) return;
                        board->SetPlayerName(name);
                        // The name is already stored at this point; a closed screen only misses
                        // the label update. The rows keep their old content until the next Fetch.
                        if (RankingManager* s = screen.Get(); s && s->PlayerNameText)
                          s->PlayerNameText->text = "Playing as " + name;
                      });
}

void RankingManager::OnClickClose() {
  EmitEvent("ui", {{"op", "RankingClose"}});
  lb::Transform* parent = transform()->parent();
  // The parent goes with everything under it; a screen without a parent removes just its own
  // object.
  Destroy(parent ? static_cast<lb::Object*>(parent->gameObject()) : gameObject());
}

void LoadingLeaderboardCS::Update() {
  lb::Transform* t = transform();
  erot = t->localEulerAngles();
  // The step is per frame, not per second: a full turn takes 120 frames, which is two seconds at
  // 60 frames a second.
  erot.z -= 3.0f;
  t->SetLocalEulerAngles(erot);
}

}  // namespace Marvolt
