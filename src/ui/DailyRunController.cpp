// The daily mode's button, ghosts and best. The ghosts are drawn copies of the runner's meshes
// with no collider, no rigid body and no script, moved each frame to where their track says:
// nothing of the player's run can meet them.
#include "ui/DailyRunController.h"

#include "audio/BackgroundMusicBrisko.h"
#include "audio/SoundManager.h"
#include "course/PlayerController.h"
#include "economy/ScoreManager.h"
#include "game/GameManager.h"
#include "leaderboard/LeaderboardManagerCS.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Presentation.h"
#include "ui/CharacterScroller.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace Marvolt {

using namespace lb;

namespace {
constexpr std::size_t kMaxGhostReplayBytes = std::size_t{256} << 10;
/// A ghost stays this long where its run ended, then goes.
constexpr float kGhostLinger = 0.5f;

std::string SeedText(uint64_t seed) {
  char s[20];
  std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(seed));
  return s;
}
}  // namespace

void DailyRunController::Fields(FieldList<DailyRunController>& f) {
  f("dailyRunBtn", &DailyRunController::dailyRunBtn)("gameoverDailyBest", &DailyRunController::gameoverDailyBest)(
      "gameoverSongBest", &DailyRunController::gameoverSongBest)("ghostAlpha", &DailyRunController::ghostAlpha)(
      "bestTint", &DailyRunController::bestTint)("leaderTint", &DailyRunController::leaderTint);
}

void DailyRunController::Methods(MethodList<DailyRunController>& m) {
  m("StartDailyRun", &DailyRunController::StartDailyRun);
}

std::string DailyRunController::BestKey(const std::string& day, const std::string& song) {
  return "DAILY_BEST_" + day + "_" + song;
}

std::string DailyRunController::CurrentSong() {
  const BackgroundMusicBrisko* music = BackgroundMusicBrisko::instance();
  if (!music) return "builtin:0";
  const auto* imported = music->PlayingImported();
  return imported ? "imported:" + imported->hash : "builtin:" + std::to_string(music->SelectedMusicID);
}

void DailyRunController::OnEnable() {
  GameManager::GameStateChanged.Subscribe(this, &DailyRunController::OnGameStateChanged);
}

void DailyRunController::OnDisable() {
  GameManager::GameStateChanged.Unsubscribe(this, &DailyRunController::OnGameStateChanged);
}

void DailyRunController::Start() {
  const GameManager* gm = GameManager::Instance();
  if (dailyRunBtn) dailyRunBtn->SetActive(gm && gm->gameState() == GameState::Prepare);
  // The ghosts of the day are fetched while the player looks at the start screen, so they are
  // there from the run's first frame.
  const std::string& day = DailyRun::SessionDay(world().clock());
  const std::string song = CurrentSong();
  TraceLocalBest(DailyBoard(day, song));
  StartRoutine(FetchLeader(DailyBoard(day, song)));
}

void DailyRunController::StartDailyRun() {
  EmitEvent("ui", {{"op", "StartDailyRun"}});
  GameManager* gm = GameManager::Instance();
  CharacterScroller* scroller = CharacterScroller::Instance();
  if (!gm || !scroller || gm->gameState() != GameState::Prepare) return;
  // A locked character is bought (or not) as the play area's tap would; no run starts then.
  if (!scroller->tapToPlayText || !scroller->tapToPlayText->activeInHierarchy()) {
    scroller->StartGameOrUnlockCharacter();
    return;
  }
  DailyCourse course;
  course.day = DailyRun::SessionDay(world().clock());
  course.song = CurrentSong();
  course.seed = DailySeed(course.day, course.song);
  EmitEvent("daily", {{"op", "start"}, {"day", course.day}, {"song", course.song}, {"seed", SeedText(course.seed)}});
  const std::string board = DailyBoard(course.day, course.song);
  if (best_.board != board) TraceLocalBest(board);
  if (leader_.board != board && leaderAsked_ != board) StartRoutine(FetchLeader(board));
  DailyRun::Arm(std::move(course));
  // The course goes onto the song's bars from where the music is at the start: the song starts
  // again, so the day's course lies on the same bars for everyone.
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayMusic(sound->background, true);
  // The course laid at Prepare is the endless one; the run gets the day's in its place.
  gm->RelayCourse();
  scroller->StartGameOrUnlockCharacter();
}

void DailyRunController::OnGameStateChanged(GameState newState, GameState) {
  if (dailyRunBtn) dailyRunBtn->SetActive(newState == GameState::Prepare);
  if (newState == GameState::Playing && DailyRun::Active()) BeginRun();
  if (newState == GameState::GameOver && inDailyRun_) EndRun();
  if (newState == GameState::Prepare) {
    inDailyRun_ = false;
    DropBody(best_);
    DropBody(leader_);
    if (gameoverDailyBest) gameoverDailyBest->gameObject()->SetActive(false);
  }
}

void DailyRunController::BeginRun() {
  inDailyRun_ = true;
  runTime_ = 0.0f;
  // Only daily runs are followed: the last one's track must not run on into this one, even
  // should the runner of the last run still be there on this one's first frame.
  sampler_.Restart();
}

void DailyRunController::EndRun() {
  inDailyRun_ = false;
  const DailyCourse* daily = DailyRun::Active();
  const ScoreManager* sm = ScoreManager::Instance();
  if (!daily || !sm) return;
  const int score = sm->Score();
  const std::string key = BestKey(daily->day, daily->song);
  const int best = std::max(Prefs().GetInt(key, 0), score);
  Prefs().SetInt(key, best);
  EmitEvent("daily", {{"op", "end"}, {"day", daily->day}, {"song", daily->song}, {"score", score}, {"best", best}});
  const std::string board = DailyBoard(daily->day, daily->song);
  // The latest of equal runs is the day's best, as the server's board keeps it.
  if (best_.board != board || best_.track.Empty() || score >= best_.track.score) {
    best_.track = sampler_.track();
    best_.track.score = score;
    best_.board = board;
    best_.trace.reset();
  }
  if (Text* label = gameoverDailyBest.Get()) {
    // In the song best's place: the daily best is what this panel is about.
    if (gameoverSongBest) gameoverSongBest->gameObject()->SetActive(false);
    label->text = "DAILY BEST " + std::to_string(best);
    label->gameObject()->SetActive(true);
  }
}

void DailyRunController::TraceLocalBest(const std::string& board) {
  best_.board = board;
  best_.track = GhostTrack();
  best_.trace.reset();
  if (!traceReplay || world().dataFolder().empty()) return;
  // "daily:DAY:SONG" back into the day and the song for the file's name.
  const std::size_t mark = board.find(':', 6);
  const std::filesystem::path file = world().dataFolder() / "replays" /
                                     DailyReplayName(board.substr(6, mark - 6), board.substr(mark + 1));
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  std::string bytes, error;
  if (!ReadRegularFile(file, kMaxGhostReplayBytes, bytes, error)) {
    Log::Warning("daily: the day's best run ", file.string(), " cannot be read (", error, "); no ghost of it");
    return;
  }
  best_.trace = traceReplay(bytes);
}

Routine DailyRunController::FetchLeader(std::string board) {
  leaderAsked_ = board;
  LeaderboardManagerCS* lb = LeaderboardManagerCS::Instance();
  if (!lb || lb->baseUrl().empty() || Prefs().GetInt("AcceptedPrivacy", 0) != 1 || !traceReplay) co_return;
  const std::string base = lb->baseUrl();
  request_ = world().http().Get(lb->RankingAddress(lb->lName, lb->gameRegion) + "&song=" + PercentEncode(board));
  co_await request_;
  if (!request_->ok()) {
    Log::Info("daily: no leader ghost: the daily board cannot be had (",
              request_->error().empty() ? "status " + std::to_string(request_->status()) : request_->error(), ")");
    co_return;
  }
  const nlohmann::json rows = nlohmann::json::parse(request_->text(), nullptr, false);
  // The best checked run: rows come best first, and only checked ones carry a run.
  std::string run;
  if (rows.is_array())
    for (const nlohmann::json& row : rows)
      if (row.is_object() && row.contains("run") && row["run"].is_string()) {
        run = row["run"].get<std::string>();
        break;
      }
  if (run.empty() || run.size() > 32 || run.find_first_not_of("0123456789abcdef") != std::string::npos) {
    Log::Info("daily: no leader ghost: the daily board has no checked run on top");
    co_return;
  }
  request_ = world().http().Get(base + "/v1/runs/" + run, HttpBody::Bytes);
  co_await request_;
  if (!request_->ok() || request_->text().size() > kMaxGhostReplayBytes) {
    Log::Info("daily: no leader ghost: run ", run, " cannot be had (status ", request_->status(), ")");
    co_return;
  }
  leader_.board = board;
  leader_.track = GhostTrack();
  leader_.trace = traceReplay(request_->text());
  request_.reset();
}

void DailyRunController::PollTrace(Ghost& ghost, const char* kind) {
  if (!ghost.trace) return;
  GhostTrack track;
  if (!ghost.trace->Poll(track)) return;
  ghost.trace.reset();
  if (track.Empty()) {
    Log::Info("daily: the ", kind, " run cannot be played into a ghost");
    return;
  }
  if (!ghost.track.Empty() && ghost.track.score >= track.score) return;
  ghost.track = std::move(track);
  EmitEvent("ghost", {{"kind", kind}, {"op", "ready"}, {"score", ghost.track.score}, {"points", ghost.track.Points()}});
}

void DailyRunController::Update() {
  PollTrace(best_, "best");
  PollTrace(leader_, "leader");
  if (!inDailyRun_) return;
  sampler_.Frame(world().time().deltaTime);
  if (sampler_.running()) runTime_ = sampler_.track().Length();
  MoveGhost(best_, "best", bestTint);
  MoveGhost(leader_, "leader", leaderTint);
}

void DailyRunController::MoveGhost(Ghost& ghost, const char* kind, const glm::vec4& tint) {
  const DailyCourse* daily = DailyRun::Active();
  const GameManager* gm = GameManager::Instance();
  const bool due = daily && ghost.board == DailyBoard(daily->day, daily->song) && !ghost.track.Empty() &&
                   runTime_ <= ghost.track.Length() + kGhostLinger;
  if (!due || !gm || !gm->playerController) {
    DropBody(ghost);
    return;
  }
  if (!ghost.body) {
    Transform* anchor = gm->playerController->transform();
    GameObject* body = world().CreateGameObject(std::string(kind) == "best" ? "DailyGhost" : "LeaderGhost");
    body->transform()->SetPosition(anchor->position());
    std::vector<MeshRenderer*> parts;
    Transform* root = anchor->parent() ? anchor->parent() : anchor;
    root->gameObject()->GetComponentsInChildren(parts);
    for (const MeshRenderer* part : parts) {
      GameObject* copy = world().CreateGameObject("Part", body->transform());
      copy->transform()->SetPosition(part->transform()->position());
      copy->transform()->SetRotation(part->transform()->rotation());
      copy->transform()->SetLocalScale(part->transform()->lossyScale());
      MeshRenderer* r = copy->AddComponent<MeshRenderer>();
      r->mesh = part->mesh;
      r->material = part->material;
      r->size = part->size;
      r->color = glm::vec4(glm::vec3(part->color), part->color.a * ghostAlpha);
      r->tint = tint;
    }
    ghost.body = body;
    EmitEvent("ghost", {{"kind", kind}, {"op", "shown"}, {"score", ghost.track.score}});
  }
  ghost.body->transform()->SetPosition(ghost.track.At(runTime_));
}

void DailyRunController::DropBody(Ghost& ghost) {
  if (ghost.body) Destroy(ghost.body.Get());
  ghost.body = nullptr;
}

}  // namespace Marvolt
