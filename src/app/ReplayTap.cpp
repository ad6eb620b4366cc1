// The events that make a run (states, scores, coins, jumps, deaths, the course laid) go into
// the digest as the lines the event file gets; log lines, sounds and the window's own reports
// stay out, so a window run and its replay headless digest alike.
#include "app/ReplayTap.h"

#include "audio/BackgroundMusicBrisko.h"
#include "platform/SongAnalysis.h"

#include <array>

namespace lb::app {

static_assert(kReplaySongFileKey == std::string_view(Marvolt::BackgroundMusicBrisko::kChosenFileKey));

namespace {

bool InDigest(std::string_view event) {
  static constexpr std::array<std::string_view, 8> kRunEvents = {"state", "score", "highscore", "coin",
                                                                 "jump",  "died",  "segment",   "tier"};
  for (std::string_view e : kRunEvents)
    if (e == event) return true;
  return false;
}

}  // namespace

void ReplayTap::TakeImported(const Marvolt::LibrarySong& song) {
  if (importedMixed_) return;
  if (!song.analysis || (!importedHash_.empty() && song.hash != importedHash_)) {
    importedMixed_ = true;
    importedAnalysis_.clear();
    importedPath_.clear();
    return;
  }
  if (!importedHash_.empty()) return;
  importedHash_ = song.hash;
  importedPath_ = song.path.string();
  importedAnalysis_ = SongAnalysisToJson(*song.analysis);
}

std::uint64_t Fnv1a(std::uint64_t hash, std::string_view bytes) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Besides the digest's, the tap reads the daily mode's own line (which day a run is of).
bool ReplayTap::Wants(std::string_view name) const {
  return InDigest(name) || name == "daily" || (next_ && next_->Wants(name));
}

void ReplayTap::Write(const nlohmann::ordered_json& line) {
  const auto found = line.find("event");
  const std::string event = found != line.end() && found->is_string() ? found->get<std::string>() : std::string();
  if (InDigest(event)) {
    if (outcome_.digest == 0) outcome_.digest = kFnvOffset;
    outcome_.digest = Fnv1a(outcome_.digest, line.dump());
  }
  if (event == "state") {
    const std::string now = line.value("new", ""), old = line.value("old", "");
    if (now == "Playing" && old == "Prepare") {
      ++outcome_.runs;
      outcome_.score = 0;
      dailyDay_ = std::move(dailyArmed_);
      dailyArmed_.clear();
      if (auto* music = Marvolt::BackgroundMusicBrisko::instance()) {
        const auto* imported = music->PlayingImported();
        song_ = imported ? "imported:" + imported->hash : "builtin:" + std::to_string(music->SelectedMusicID);
        if (imported) TakeImported(*imported);
      }
    }
    if (now == "GameOver") {
      ++gameOvers_;
      lastGameOverTime_ = line.value("time", 0.0);
    }
  } else if (event == "daily" && line.value("op", "") == "start") {
    dailyArmed_ = line.value("day", "");
  } else if (event == "score") {
    outcome_.score = line.value("score", 0);
  } else if (event == "died") {
    ++outcome_.deaths;
  } else if (event == "coin") {
    ++outcome_.coins;
  }
  if (next_) next_->Write(line);
}

}  // namespace lb::app
