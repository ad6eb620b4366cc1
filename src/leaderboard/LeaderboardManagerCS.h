// The leaderboard client: the player's leaderboard name, the best score offered, its upload once
// the privacy page was accepted, and the ranking fetch that fills the ranking screen's rows.
// It also decides whether the leaderboard buttons open the privacy page or the ranking screen.
// Each request is plain GET to the server named by the settings `leaderboard.baseUrl`.
#pragma once

#include "leaderboard/RankingData.h"
#include "platform/Routine.h"
#include "platform/SettingTable.h"
#include "platform/SingleInstance.h"
#include "platform/World.h"

#include <functional>
#include <string>

namespace Marvolt {

/// A row that shows one ranking entry. The ranking screen's row component implements it; the
/// client finds it on each row object and on the own-player row.
class RankingRowView {
public:
  virtual ~RankingRowView() = default;
  virtual void SetRankItem(int rank, const std::string& _pname, int _score) = 0;
};

class LeaderboardManagerCS : public lb::Component {
  LB_COMPONENT(LeaderboardManagerCS)
public:
  /// The live client, or nullptr before one exists.
  static LeaderboardManagerCS* Instance() { return instance_.Get(); }

  std::string gameRegion;
  int lScore = 0;
  std::string lName;
  lb::Ref<lb::Transform> rootPanel;
  lb::Ref<lb::GameObject> privacyTemplate;
  lb::Ref<lb::GameObject> rankingTemplate;
  /// The ranking screen's own-player row for the latest fetch (hidden, then shown on the own entry).
  lb::Ref<lb::GameObject> ownRow;
  /// The latest ranking answer as decoded, for screens that draw it themselves.
  RankingData lastRanking;
  int rankingRequests = 0;
  int submittedScores = 0;

  static void Fields(lb::FieldList<LeaderboardManagerCS>& f);
  static void Methods(lb::MethodList<LeaderboardManagerCS>& m);
  void Awake() override;
  void Start() override;
  void OnDestroy() override { lb::ReleaseInstance(instance_, this); }

  /// Opens the privacy page until it was accepted, the ranking screen after.
  void ShowRanking();
  /// Offers a score: the stored best rises; with consent the best is uploaded.
  void SubmitScore(int score);
  /// The name a player typed, trimmed of spaces at both ends, when the server would take it: 1
  /// to 32 characters of UTF-8 text without control, invisible or direction-changing characters
  /// (lb::CheckShownText). Otherwise empty, with the reason for the player in `why`.
  static std::string CheckPlayerName(const std::string& typed, std::string& why);
  static constexpr int kMaxNameChars = 32;
  /// The replay file of the run that ended last (empty: none), which the upload sends beside
  /// the score for the board of checked runs. The program sets it; none: no replay is sent.
  static inline std::function<std::string()> latestRunReplay;
  /// The player chose a leaderboard name (already checked): it is kept under "PlayerName" and the
  /// stored best is uploaded under it, as after a game-services sign-in.
  void SetPlayerName(const std::string& name);
  /// Fetches the ranking into the rows under `_rootPanel` (and `_ownRow`), then calls the
  /// callback. An answer arriving after the rows were destroyed is dropped, callback and all.
  /// `_OnFailed` is called instead when no answer came or it could not be read to the end.
  void GetRankingFromServer(lb::Transform* _rootPanel, std::function<void()> _OnFinishedCallBack,
                            lb::GameObject* _ownRow = nullptr, std::function<void()> _OnFailed = {});
  void ExecuteSuccessGetRanking(const std::string& rankingJsonData);
  /// Writes an answer into the rows; false when it filled nothing to the end (no callback then).
  bool DecodeRankingData(const std::string& serverrdata);
  lb::Routine GetRanking(std::function<void(std::string)> executeSucess);
  lb::Routine IESumbmitScore();
  /// A random number from 0 to modd-1, from the first four bytes of a fresh random identifier.
  int MyRandomInt(int modd);

  /// The server's base address in use (no trailing slash).
  const std::string& baseUrl() const { return baseUrl_; }
  const std::string& urlGetRanking() const { return urlGetRanking_; }
  int acceptedPrivacy() const { return AcceptedPrivacy_; }
  /// The two request addresses, query values percent-encoded.
  std::string UploadAddress(const std::string& name, const std::string& region, int score) const;
  std::string RankingAddress(const std::string& name, const std::string& region) const;
  std::string RunsAddress(const std::string& name, const std::string& region) const;

private:
  void ReadSettings();
  void ChooseName();
  /// A request that brought no answer: the rows stay as they are and the failure callback runs.
  void RankingRequestFailed();

  static inline lb::Ref<LeaderboardManagerCS> instance_;
  std::string baseUrl_ = lb::SettingText({}, "leaderboard.baseUrl");
  std::string urlUploadScore_;
  std::string urlGetRanking_;
  int AcceptedPrivacy_ = 0;
  std::function<void()> OnFinishedGetRanking_;
  std::function<void()> OnFailedGetRanking_;
};

}  // namespace Marvolt
