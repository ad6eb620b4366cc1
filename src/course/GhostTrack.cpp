// The track's samples, its lookup and its text form.
#include "course/GhostTrack.h"

#include "course/PlayerController.h"
#include "game/GameManager.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace Marvolt {

// The two lists share one index, and At searches the times by halving, so callers must add samples
// in time order; nothing is checked here.
void GhostTrack::Add(float time, glm::vec3 position) {
  times_.push_back(time);
  positions_.push_back(position);
}

glm::vec3 GhostTrack::At(float time) const {
  if (times_.empty()) return glm::vec3(0.0f);
  // Finds the first sample strictly later than the time asked for, so among samples with equal
  // times the last one counts.
  const auto after = std::upper_bound(times_.begin(), times_.end(), time);
  if (after == times_.begin()) return positions_.front();
  if (after == times_.end()) return positions_.back();
  const std::size_t i = std::size_t(after - times_.begin());
  const float span = times_[i] - times_[i - 1];
  // With samples at 1.0 and 1.5, a time of 1.25 gives k = 0.5, halfway between their positions.
  const float k = span > 0.0f ? (time - times_[i - 1]) / span : 1.0f;
  return positions_[i - 1] + (positions_[i] - positions_[i - 1]) * k;
}

std::string GhostTrack::Encode() const {
  std::string out = "LBGT 1 " + std::to_string(score) + "\n";
  char line[96];
  for (std::size_t i = 0; i < times_.size(); ++i) {
    const glm::vec3& p = positions_[i];
    // Nine significant digits bring a float back exactly when it is decoded.
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g\n", times_[i], p.x, p.y, p.z);
    out += line;
  }
  return out;
}

bool GhostTrack::Decode(std::string_view text, GhostTrack& out, std::string& error) {
  std::istringstream in{std::string(text)};
  std::string magic;
  int version = 0;
  // Filled on the side, so a failed decode leaves the caller's track untouched.
  GhostTrack t;
  if (!(in >> magic >> version >> t.score) || magic != "LBGT" || version != 1) {
    error = "not a ghost track";
    return false;
  }
  float time = 0.0f;
  glm::vec3 p;
  while (in >> time >> p.x >> p.y >> p.z) {
    // Equal times pass; only a step back is refused, since At needs sorted times.
    if (!t.times_.empty() && !(time >= t.times_.back())) {
      error = "the track's times run backwards";
      return false;
    }
    t.Add(time, p);
  }
  if (!in.eof()) {
    error = "a sample of the track cannot be read";
    return false;
  }
  out = std::move(t);
  return true;
}

void GhostSampler::Frame(float dt) {
  const GameManager* gm = GameManager::Instance();
  const bool playing = gm && gm->gameState() == GameState::Playing && gm->playerController;
  if (!playing) {
    running_ = false;
    return;
  }
  if (!running_) {
    // The first frame's dt is not counted: frames of 0.02 give samples at 0, 0.02, 0.04.
    track_ = GhostTrack();
    time_ = 0.0f;
    running_ = true;
  } else {
    time_ += dt;
  }
  track_.Add(time_, gm->playerController->transform()->position());
}

}  // namespace Marvolt
