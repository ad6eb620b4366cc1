// A ghost's track: where a run's runner was at each moment of the run (game seconds since its
// start), sampled every frame, by the live game for its own runs and by a replay played away
// from it for runs of earlier sessions and other players. Positions keep the ghost exact (it is
// the game's own simulation that moved them) and cheap: drawing one is a lookup a frame.
#pragma once

#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Marvolt {

class GhostTrack {
public:
  void Add(float time, glm::vec3 position);
  bool Empty() const { return times_.empty(); }
  std::size_t Points() const { return times_.size(); }
  float Length() const { return times_.empty() ? 0.0f : times_.back(); }
  /// The position at `time`, between the samples around it; the last one after the end.
  glm::vec3 At(float time) const;
  /// The run's score (what a better run must beat).
  int score = 0;

  /// "LBGT 1 SCORE", then a "T X Y Z" line a sample.
  std::string Encode() const;
  /// False with `error` for a text that is not a whole track.
  static bool Decode(std::string_view text, GhostTrack& out, std::string& error);

private:
  std::vector<float> times_;
  std::vector<glm::vec3> positions_;
};

/// Follows the runner of the run under way, a sample a frame; a new run starts a new track.
class GhostSampler {
public:
  /// Once a frame, after the frame's motion; `dt` is the frame's game time.
  void Frame(float dt);
  /// The track of the latest run (still growing while it runs).
  const GhostTrack& track() const { return track_; }
  bool running() const { return running_; }
  /// The next frame of a run starts a new track (a follower that skipped frames between runs).
  void Restart() { running_ = false; }

private:
  GhostTrack track_;
  float time_ = 0.0f;
  bool running_ = false;
};

/// A replay being played into a track somewhere else (a process of its own: the game's
/// class-wide state belongs to the live game). Dropping it abandons the work.
class GhostTrace {
public:
  virtual ~GhostTrace() = default;
  /// True once finished; `out` then holds the track (empty when the replay could not be played).
  virtual bool Poll(GhostTrack& out) = 0;
};

/// Starts tracing a replay file's bytes; null when it cannot start. The program sets it.
using GhostTracer = std::function<std::unique_ptr<GhostTrace>(const std::string& replayFile)>;

}  // namespace Marvolt
