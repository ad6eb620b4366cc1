// The leaderboard client: name, stored best, upload, ranking fetch and the writing of the rows.
#include "leaderboard/LeaderboardManagerCS.h"

#include "leaderboard/RankingRunWatch.h"
#include "platform/GameObject.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/SettingTable.h"
#include "platform/ShownText.h"

#include <array>
#include <cstdint>
#include <random>
#include <cstdlib>

namespace Marvolt {

namespace Log = lb::Log;

namespace {
constexpr const char* kPlayerNameKey = "PlayerName";
constexpr const char* kSubmittedScoreKey = "SubmittedScore";
constexpr const char* kAcceptedPrivacyKey = "AcceptedPrivacy";

void ShowRow(lb::GameObject& row, const RankingEntry& e) {
  row.SetActive(true);
  if (RankingRowView* view = row.GetComponent<RankingRowView>()) view->SetRankItem(e.rank, e.name, e.score);
  if (RankingRunWatch* watch = row.GetComponent<RankingRunWatch>()) watch->SetRun(e.run);
}
}  // namespace

void LeaderboardManagerCS::Fields(lb::FieldList<LeaderboardManagerCS>& f) {
  f("gameRegion", &LeaderboardManagerCS::gameRegion)("privacyTemplate", &LeaderboardManagerCS::privacyTemplate)(
      "rankingTemplate", &LeaderboardManagerCS::rankingTemplate);
}

void LeaderboardManagerCS::Methods(lb::MethodList<LeaderboardManagerCS>& m) {
  m("ShowRanking", &LeaderboardManagerCS::ShowRanking)("SubmitScore", &LeaderboardManagerCS::SubmitScore);
}

void LeaderboardManagerCS::Awake() {
  if (!lb::KeepFirstInstance(instance_, this)) return;
  ReadSettings();
  urlUploadScore_ = baseUrl_ + "/crossleaderboard/uploadscore.php?";
  ChooseName();
}

void LeaderboardManagerCS::Start() { AcceptedPrivacy_ = world().prefs().GetInt(kAcceptedPrivacyKey, 0); }

void LeaderboardManagerCS::ReadSettings() {
  // The table has checked the scheme; the paths are added after the address, so its own / goes.
  const nlohmann::json& all = world().settings();
  std::string b = lb::SettingText(all, "leaderboard.baseUrl");
  while (!b.empty() && b.back() == '/') b.pop_back();
  baseUrl_ = b;
  if (auto region = lb::GivenSetting(all, "leaderboard.region")) gameRegion = region->get<std::string>();
}

void LeaderboardManagerCS::ChooseName() {
  lb::Preferences& prefs = world().prefs();
  if (prefs.HasKey(kPlayerNameKey)) {
    lName = prefs.GetString(kPlayerNameKey);
    if (!lName.empty()) return;
    // A name stored as something else than text, or empty, cannot be sent; a new one replaces it.
    Log::Warning("leaderboard: the stored PlayerName is empty or not text; making a new name");
  }
  lName = "Player" + std::to_string(MyRandomInt(10000));
  prefs.SetString(kPlayerNameKey, lName);
}

int LeaderboardManagerCS::MyRandomInt(int modd) {
  if (modd <= 0) return 0;
  // A fresh version-4 identifier, from the system's entropy rather than the game's seeded
  // stream: every install must get its own name (with the seeded stream all players of one
  // seed would share it), and the course must not change because a name was made.
  std::random_device entropy;
  std::array<unsigned char, 16> guid{};
  for (std::size_t i = 0; i < guid.size(); i += 4) {
    const uint32_t word = entropy();
    for (std::size_t b = 0; b < 4; ++b) guid[i + b] = static_cast<unsigned char>(word >> (8 * b));
  }
  guid[6] = static_cast<unsigned char>((guid[6] & 0x0F) | 0x40);
  guid[8] = static_cast<unsigned char>((guid[8] & 0x3F) | 0x80);
  const auto value = int32_t(uint32_t(guid[0]) | uint32_t(guid[1]) << 8 | uint32_t(guid[2]) << 16 |
                             uint32_t(guid[3]) << 24);
  // In 64 bits, so the absolute value of the most negative number does not overflow.
  return int(std::llabs(int64_t(value)) % modd);
}

void LeaderboardManagerCS::ShowRanking() {
  ++rankingRequests;
  AcceptedPrivacy_ = world().prefs().GetInt(kAcceptedPrivacyKey, 0);
  const bool ranking = AcceptedPrivacy_ == 1;
  EmitEvent("leaderboard", {{"op", "ShowRanking"}, {"page", ranking ? "ranking" : "privacy"}});
  const lb::Ref<lb::GameObject>& tpl = ranking ? rankingTemplate : privacyTemplate;
  if (!tpl) {
    Log::Warning("leaderboard: no ", ranking ? "ranking screen" : "privacy page", " template is set");
    return;
  }
  Instantiate(tpl.Get());
}

std::string LeaderboardManagerCS::CheckPlayerName(const std::string& typed, std::string& why) {
  const std::string name(lb::TrimBlanks(typed));
  switch (lb::CheckShownText(name, 1, kMaxNameChars)) {
    case lb::ShownTextFault::None: why.clear(); return name;
    case lb::ShownTextFault::NotText:
    case lb::ShownTextFault::Hidden: why = "That name holds characters the leaderboard cannot show."; return {};
    case lb::ShownTextFault::Blank:
    case lb::ShownTextFault::Length: why = "A name needs 1 to 32 characters."; return {};
  }
  return {};
}

void LeaderboardManagerCS::SetPlayerName(const std::string& name) {
  lName = name;
  world().prefs().SetString(kPlayerNameKey, lName);
  EmitEvent("leaderboard", {{"op", "SetPlayerName"}});
  SubmitScore(0);
}

void LeaderboardManagerCS::SubmitScore(int score) {
  ++submittedScores;
  lb::Preferences& prefs = world().prefs();
  const int stored = prefs.GetInt(kSubmittedScoreKey, 0);
  const int best = stored < score ? score : stored;
  prefs.SetInt(kSubmittedScoreKey, best);
  AcceptedPrivacy_ = prefs.GetInt(kAcceptedPrivacyKey, 0);
  const bool upload = AcceptedPrivacy_ != 0;
  EmitEvent("leaderboard", {{"op", "SubmitScore"}, {"score", score}, {"best", best}, {"upload", upload}});
  if (!upload) return;
  lScore = best;
  StartRoutine(IESumbmitScore());
}

std::string LeaderboardManagerCS::UploadAddress(const std::string& name, const std::string& region, int score) const {
  return urlUploadScore_ + "name=" + lb::PercentEncode(name) + "&region=" + lb::PercentEncode(region) +
         "&score=" + std::to_string(score);
}

std::string LeaderboardManagerCS::RankingAddress(const std::string& name, const std::string& region) const {
  return baseUrl_ + "/crossleaderboard/ranking.php?name=" + lb::PercentEncode(name) +
         "&region=" + lb::PercentEncode(region);
}

std::string LeaderboardManagerCS::RunsAddress(const std::string& name, const std::string& region) const {
  return baseUrl_ + "/v1/runs?name=" + lb::PercentEncode(name) + "&region=" + lb::PercentEncode(region);
}

lb::Routine LeaderboardManagerCS::IESumbmitScore() {
  // The address is fixed now: later changes of the name or score do not reach this upload.
  const std::string url = UploadAddress(lName, gameRegion, lScore);
  const std::string runs = RunsAddress(lName, gameRegion);
  Log::Info("leaderboard: upload ", url);
  std::shared_ptr<lb::HttpRequest> request = world().http().Get(url, lb::HttpBody::Text);
  co_await request;
  // The answer is not examined and a failed upload is not retried; the stored best stays.
  request.reset();
  // The run's replay is kept at the end of the frame it ended in, so it is there by now; the
  // server plays it and ranks what it reaches on its board of checked runs.
  if (std::string replay = latestRunReplay ? latestRunReplay() : std::string(); !replay.empty()) {
    request = world().http().Post(runs, std::move(replay), "application/octet-stream");
    co_await request;
    request.reset();
  }
  co_await lb::NextFrame{};
}

void LeaderboardManagerCS::GetRankingFromServer(lb::Transform* _rootPanel, std::function<void()> _OnFinishedCallBack,
                                                lb::GameObject* _ownRow, std::function<void()> _OnFailed) {
  rootPanel = _rootPanel;
  OnFinishedGetRanking_ = std::move(_OnFinishedCallBack);
  OnFailedGetRanking_ = std::move(_OnFailed);
  ownRow = _ownRow;
  StartRoutine(GetRanking([this](const std::string& body) { ExecuteSuccessGetRanking(body); }));
}

lb::Routine LeaderboardManagerCS::GetRanking(std::function<void(std::string)> executeSucess) {
  urlGetRanking_ = RankingAddress(lName, gameRegion);
  co_await lb::WaitSeconds{2.0f};
  std::shared_ptr<lb::HttpRequest> request = world().http().Get(urlGetRanking_, lb::HttpBody::Text);
  co_await request;
  // A request that failed (refused, too large, too many redirects) was logged by the HTTP
  // client; its empty body is no answer, and reading it as one would say the failure twice.
  if (!request->error().empty()) {
    RankingRequestFailed();
    co_return;
  }
  Log::Info("leaderboard: ranking answer ", request->text());
  executeSucess(request->text());
  request.reset();
}

void LeaderboardManagerCS::RankingRequestFailed() {
  // The events are those of an answer that filled nothing, or came for a closed screen.
  if (!rootPanel) {
    EmitEvent("leaderboard", {{"op", "Ranking"}, {"outcome", "dropped"}});
    return;
  }
  EmitEvent("leaderboard", {{"op", "Ranking"}, {"outcome", "notRanking"}, {"rows", 0}, {"own", nullptr}});
  if (OnFailedGetRanking_) OnFailedGetRanking_();
}

void LeaderboardManagerCS::ExecuteSuccessGetRanking(const std::string& rankingJsonData) {
  if (!DecodeRankingData(rankingJsonData)) {
    // The failure callback belongs to the rows' screen: once those rows are gone, so is it.
    if (rootPanel && OnFailedGetRanking_) OnFailedGetRanking_();
    return;
  }
  if (OnFinishedGetRanking_) OnFinishedGetRanking_();
}

bool LeaderboardManagerCS::DecodeRankingData(const std::string& serverrdata) {
  Log::Info("Server: ", serverrdata);
  if (!rootPanel) {
    // The screen was closed while the request was under way: its rows are gone.
    Log::Info("leaderboard: the ranking screen is closed; the answer is dropped");
    EmitEvent("leaderboard", {{"op", "Ranking"}, {"outcome", "dropped"}});
    return false;
  }
  lb::Transform& panel = *rootPanel.Get();
  lastRanking = DecodeRanking(serverrdata, lName, panel.childCount());
  const RankingData& d = lastRanking;
  static constexpr const char* kOutcomes[] = {"notRanking", "badEntry", "complete"};
  EmitEvent("leaderboard", {{"op", "Ranking"},
                            {"outcome", kOutcomes[int(d.outcome)]},
                            {"rows", d.rows.size()},
                            {"own", d.own ? nlohmann::ordered_json(d.own->rank) : nlohmann::ordered_json()}});
  if (d.outcome == RankingData::Outcome::NotRanking) {
    Log::Warning("leaderboard: ", d.error, "; no row filled");
    return false;
  }
  if (ownRow) ownRow->SetActive(false);
  if (d.own && ownRow) ShowRow(*ownRow.Get(), *d.own);
  // Careful: a row's SetRankItem could change the panel; the count is read again each time.
  for (std::size_t i = 0; i < d.rows.size() && int(i) < panel.childCount(); ++i)
    ShowRow(*panel.GetChild(int(i))->gameObject(), d.rows[i]);
  if (d.outcome == RankingData::Outcome::BadEntry) {
    Log::Warning("leaderboard: ", d.error, "; the ranking stops there");
    return false;
  }
  for (int i = int(d.rows.size()); i < panel.childCount(); ++i) panel.GetChild(i)->gameObject()->SetActive(false);
  return true;
}

}  // namespace Marvolt
