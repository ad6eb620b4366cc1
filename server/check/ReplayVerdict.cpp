// The checks cheapest first: the version and shape of the file before a frame is played.
#include "ReplayVerdict.h"

#include "app/ReplayFile.h"
#include "app/ReplayPlay.h"

#include <ctime>

#include <deque>

namespace lbs {

namespace {

RunVerdict Refused(std::string reason) {
  RunVerdict v;
  v.reason = std::move(reason);
  return v;
}

/// The most presses (pointer or key) inside any one second of the timeline.
int MostPressesInASecond(const lb::app::Replay& r) {
  std::deque<double> window;
  double t = 0.0;
  int most = 0;
  for (const lb::app::ReplayFrame& f : r.frames) {
    t += f.dt;
    if (!(f.pointerBits & 1) && !f.keysDown) continue;
    window.push_back(t);
    while (window.front() < t - 1.0) window.pop_front();
    most = std::max(most, int(window.size()));
  }
  return most;
}

std::string ShapeFault(const lb::app::Replay& r, const CheckLimits& limits) {
  if (r.gameVersion != lb::app::GameVersion())
    return "replay from game version " + r.gameVersion.substr(0, 32) + "; this board checks version " +
           lb::app::GameVersion();
  if (r.frames.empty()) return "the replay has no frames";
  double length = 0.0;
  for (const lb::app::ReplayFrame& f : r.frames) {
    if (f.dt > limits.maxFrameSeconds) return "a frame of the replay lasts longer than a second";
    length += f.dt;
  }
  if (length > limits.maxRunSeconds) return "the replay is longer than an hour";
  if (int presses = MostPressesInASecond(r); presses > limits.maxPressesPerSecond)
    return "input faster than a person presses (" + std::to_string(presses) + " presses in one second)";
  return {};
}

/// The UTC date `days` from now as YYYY-MM-DD, to compare with a daily run's day as text.
std::string UtcDayFromNow(int days) {
  const std::time_t t = std::time(nullptr) + std::time_t{days} * 86400;
  std::tm utc{};
  gmtime_r(&t, &utc);
  char s[16];
  std::strftime(s, sizeof s, "%Y-%m-%d", &utc);
  return s;
}

/// A daily board takes runs of its day, with a day's grace either side for clocks near midnight:
/// a course of a day not yet begun was played ahead of everyone, one long past after its board.
std::string DailyDayFault(const std::string& day) {
  if (day > UtcDayFromNow(1)) return "a daily run of " + day + ", a day not yet begun";
  if (day < UtcDayFromNow(-1)) return "a daily run of " + day + ": that day's board is closed";
  return {};
}

}  // namespace

RunVerdict CheckReplayFile(std::string_view file, const CheckLimits& limits) {
  lb::app::Replay replay;
  std::string error;
  if (!lb::app::DecodeReplay(file, replay, error)) return Refused("not a readable replay: " + error);
  if (std::string fault = ShapeFault(replay, limits); !fault.empty()) return Refused(fault);
  const lb::app::ReplayResult played = lb::app::PlayReplay(replay, nullptr, {}, lb::app::ReplaySound::Silent);
  if (!played.error.empty()) return Refused("the replay's song cannot be played: " + played.error);
  if (!played.loaded) return Refused("the replay's first scene cannot be played");
  const lb::app::ReplayOutcome& got = played.reached;
  const lb::app::ReplayOutcome& claim = replay.claim;
  if (got.score != claim.score)
    return Refused("the replay reaches score " + std::to_string(got.score) + ", not the claimed " +
                   std::to_string(claim.score));
  if (!(got == claim)) return Refused("the replay does not play as it was recorded (deaths, coins or events differ)");
  if (played.gameOvers < 1) return Refused("the replay's run does not end");
  // Frames after the game over rank nothing; a timeline padded past it is not as recorded.
  if (played.gameTime - played.lastGameOver > 1.0) return Refused("the replay goes on after its run ended");
  if (played.song != replay.song) return Refused("the replay plays song " + played.song + ", not " + replay.song);
  // The daily course's day is the one the simulation took from the replay's clock, and its
  // seed the one the game derives from that day and the song: nothing claimed is taken.
  if (!played.dailyDay.empty())
    if (std::string fault = DailyDayFault(played.dailyDay); !fault.empty()) return Refused(fault);
  RunVerdict v;
  v.ok = true;
  v.score = got.score;
  v.song = played.dailyDay.empty() ? played.song : played.dailyBoard;
  return v;
}

std::string EncodeVerdict(const RunVerdict& v) {
  if (v.ok) return "1 " + std::to_string(v.score) + " " + v.song.substr(0, 128);
  return "0 " + std::to_string(v.status) + " " + v.reason.substr(0, 300);
}

}  // namespace lbs
