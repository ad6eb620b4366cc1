// The data folder's place (the XDG base directory rules) and its owner lock.
#include "app/DataFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Log.h"

namespace lb::app {

DataFolderEnv DataFolderEnv::Process() {
  DataFolderEnv env;
  env.getenv = [](const char* name) -> const char* { return std::getenv(name); };
  env.passwordHome = []() -> std::string {
    // sysconf gives -1 when the system states no size, hence the fallback.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(std::size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, so
    // both are tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) {
      return {};
    }
    // pw_dir points into buffer; the conversion to std::string copies it before the buffer goes.
    return found->pw_dir;
  };
  return env;
}

std::filesystem::path ChooseDataFolder(const std::filesystem::path& option, const DataFolderEnv& env) {
  // Used as given, even when relative, and without a "lanebeat" folder added.
  if (!option.empty()) return option;
  auto absolute = [](const char* value) { return value && value[0] == '/'; };
  if (const char* xdg = env.getenv ? env.getenv("XDG_DATA_HOME") : nullptr; absolute(xdg))
    return std::filesystem::path(xdg) / "lanebeat";
  std::string home;
  if (const char* h = env.getenv ? env.getenv("HOME") : nullptr; absolute(h)) home = h;
  if (home.empty() && env.passwordHome) home = env.passwordHome();
  // The password database's answer has not passed the absolute test yet, so it is checked here.
  if (home.empty() || home[0] != '/') return {};
  return std::filesystem::path(home) / ".local" / "share" / "lanebeat";
}

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) : file_(folder / "lanebeat.lock") { Take(); }

DataFolderLock::~DataFolderLock() {
  // Closing the descriptor gives up the lock. The file itself stays: deleting it would let two
  // processes lock different files under one name.
  if (fd_ >= 0) ::close(fd_);
}

bool DataFolderLock::Hold() {
  if (state_ == State::Held && LockFileGone()) {
    // The folder was removed (or the lock file deleted) under the game: a lock on a file with no
    // name keeps nobody out, so the folder and the file are made again and locked anew.
    ::close(fd_);
    fd_ = -1;
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    Take();
  }
  if (state_ != State::Held) Take();
  return state_ == State::Held;
}

bool DataFolderLock::LockFileGone() const {
  struct stat held {
  }, named{};
  if (fd_ < 0 || ::fstat(fd_, &held) != 0) return false;
  return held.st_nlink == 0 || ::stat(file_.c_str(), &named) != 0 || named.st_ino != held.st_ino ||
         named.st_dev != held.st_dev;
}

void DataFolderLock::Take() {
  if (fd_ < 0) {
    // O_CLOEXEC keeps programs started by the game from inheriting the lock, and O_NOFOLLOW
    // refuses a symbolic link in the file's place.
    fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // A lock file left by a writable past in a folder that is read-only now still locks.
    if (fd_ < 0 && (errno == EROFS || errno == EACCES || errno == EPERM))
      fd_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) {
      state_ = State::NotWritable;
      reason_ = "cannot make " + file_.string() + ": " + std::strerror(errno);
      return;
    }
  }
  // LOCK_NB makes a taken lock fail at once instead of waiting. The descriptor stays open then, so
  // a later Hold goes straight to this step.
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Held;
    reason_.clear();
    return;
  }
  // Saved first, since later calls may change errno.
  const int error = errno;
  if (error == EWOULDBLOCK || error == EINTR) {
    state_ = State::HeldElsewhere;
    reason_ = "another process holds " + file_.string();
    return;
  }
  // A file system without flock: nothing can be enforced, and refusing to run helps nobody.
  Log::Warning("cannot lock ", file_.string(), " (", std::strerror(error),
               "); a second game on this data folder would not be kept out");
  // Counting as held also means Hold does not try again, so the warning is not repeated.
  state_ = State::Held;
  reason_.clear();
}

}  // namespace lb::app
