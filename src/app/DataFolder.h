// Where the game keeps its data (preferences, log, settings), and the lock by which one game
// process owns that folder at a time: a second game on the same folder would lose updates.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace lb::app {

/// What the data folder is chosen from: the process's environment and password entry by
/// default; tests pass their own.
struct DataFolderEnv {
  std::function<const char*(const char*)> getenv;
  /// The user's home from the password database; empty when there is none.
  std::function<std::string()> passwordHome;
  static DataFolderEnv Process();
};

/// `option` (--data-dir) when given; else $XDG_DATA_HOME/lanebeat when XDG_DATA_HOME is an
/// absolute path (a relative one is ignored, as the XDG spec says); else
/// HOME/.local/share/lanebeat, with HOME from the environment or, when unset, empty or relative,
/// from the password database. Empty when there is no home at all: never the current folder.
std::filesystem::path ChooseDataFolder(const std::filesystem::path& option,
                                       const DataFolderEnv& env = DataFolderEnv::Process());

/// An flock on DATA/lanebeat.lock, held until destroyed. Other programs may still read the
/// store; only another game process is kept out.
class DataFolderLock {
public:
  enum class State {
    Held,           // this process owns the folder
    HeldElsewhere,  // another process holds the lock
    NotWritable,    // no lock file can be made (read-only folder, ...): nobody can write there
  };
  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  State state() const { return state_; }
  /// Why the lock is not held (empty when it is).
  const std::string& reason() const { return reason_; }
  /// True when the lock is held, trying to take it again first when it is not, or when the
  /// lock file is gone (its folder removed while the game runs: both are made again).
  bool Hold();

private:
  void Take();
  bool LockFileGone() const;
  std::filesystem::path file_;
  int fd_ = -1;
  State state_ = State::NotWritable;
  std::string reason_;
};

}  // namespace lb::app
