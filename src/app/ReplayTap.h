// Watches the game's event stream on its way to the event file: the score, deaths and coins
// of the runs, the end of each run and a digest of the events that make a run. The recording
// game and the replay both watch through it, so the two sides compare like with like.
#pragma once

#include "app/ReplayFile.h"
#include "platform/EventStream.h"

#include <string>

namespace Marvolt {
struct LibrarySong;
}

namespace lb::app {

class ReplayTap final : public EventSink {
public:
  /// `next`: the event file (may be null); every line goes on to it unchanged.
  explicit ReplayTap(EventSink* next = nullptr) : next_(next) {}
  void Write(const nlohmann::ordered_json& line) override;
  void Flush() override {
    if (next_) next_->Flush();
  }
  /// The events it watches, and whatever the event file (if any) takes.
  bool Wants(std::string_view name) const override;
  /// What the session has reached so far; `score` is that of the latest run.
  const ReplayOutcome& outcome() const { return outcome_; }
  /// Game overs seen so far (a run has ended each time).
  int gameOvers() const { return gameOvers_; }
  /// Game time of the latest game over (-1 before any).
  double lastGameOverTime() const { return lastGameOverTime_; }
  /// The song of the latest run ("builtin:N" or "imported:HASH"), empty before any.
  const std::string& song() const { return song_; }
  /// The day of the latest run when it ran the daily course ("YYYY-MM-DD"), else empty.
  const std::string& dailyDay() const { return dailyDay_; }
  /// The analysis (its file text) of the one imported song the session's runs played, taken
  /// when the first of them began; empty when none did, or when the session cannot be played
  /// again from one song's analysis (runs on two imported songs, or one begun before its
  /// analysis was whole).
  const std::string& importedAnalysis() const { return importedAnalysis_; }
  const std::string& importedPath() const { return importedPath_; }
  /// Some run of the session played an imported song.
  bool playedImported() const { return importedMixed_ || !importedHash_.empty(); }
  const std::string& importedHash() const { return importedHash_; }

private:
  void TakeImported(const Marvolt::LibrarySong& song);

  EventSink* next_;
  ReplayOutcome outcome_;
  int gameOvers_ = 0;
  double lastGameOverTime_ = -1.0;
  std::string song_;
  std::string dailyArmed_;  ///< the day the DAILY RUN button armed for the next run
  std::string dailyDay_;
  std::string importedHash_, importedAnalysis_, importedPath_;
  bool importedMixed_ = false;
};

/// 64-bit FNV-1a, the digest's step, over `bytes` from `hash`.
std::uint64_t Fnv1a(std::uint64_t hash, std::string_view bytes);
inline constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;

}  // namespace lb::app
