// Watching a recorded run in the game: the game's buttons hand a replay file's bytes to the
// watcher the app installs, which plays it on a world of its own between the player's frames
// and comes back to where the player was. None is installed in a replay's own world, so a
// press of WATCH there changes nothing.
#pragma once

#include <string>
#include <string_view>

namespace lb {

class RunWatcher {
public:
  virtual ~RunWatcher() = default;
  /// Plays `replay` (a replay file's bytes) from the end of this frame; `from` says where the
  /// player asked ("gameover", "ranking"). An empty answer: it will play. Otherwise one line
  /// for the player saying why it cannot (an unknown version or song, a damaged file).
  virtual std::string Watch(std::string replay, std::string_view from) = 0;
  /// True from an accepted Watch until the run has played and the player is back.
  virtual bool Watching() const = 0;
};

namespace detail {
class NoRunWatcher final : public RunWatcher {
public:
  std::string Watch(std::string, std::string_view) override { return "Runs cannot be watched here."; }
  bool Watching() const override { return false; }
};
inline NoRunWatcher noRunWatcher;
inline RunWatcher* currentRunWatcher = &noRunWatcher;
}  // namespace detail

/// The installed watcher; one that plays nothing until the app sets one. Not owned.
inline RunWatcher& Watcher() { return *detail::currentRunWatcher; }
inline void SetRunWatcher(RunWatcher* w) { detail::currentRunWatcher = w ? w : &detail::noRunWatcher; }

}  // namespace lb
