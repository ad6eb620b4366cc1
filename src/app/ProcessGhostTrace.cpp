// fork and exec of the game's program with the replay in a temporary folder; the track comes
// back as a file. Only async-signal-safe calls run between fork and exec (the game has threads).
#include "app/ProcessGhostTrace.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace lb::app {

namespace {

// Plays a replay in a child process and brings its track back without blocking the game. Start
// makes a temporary folder, writes the replay there and forks; the caller then repeats Poll until
// it returns true, which reads the track if the child exited with 0. The trace object owns both
// the child and the folder, so destroying it early ends the one and deletes the other.
constexpr rlim_t kCpuSeconds = 30;
constexpr rlim_t kMaxFileBytes = rlim_t{64} << 20;
// Wall time, checked in Poll; the CPU limit alone would not stop a child that sleeps or waits.
constexpr double kDeadlineSeconds = 60.0;
constexpr std::size_t kMaxTrackBytes = std::size_t{64} << 20;

class ProcessGhostTrace final : public Marvolt::GhostTrace {
public:
  ProcessGhostTrace(std::filesystem::path dir, pid_t pid)
      : dir_(std::move(dir)), pid_(pid), started_(std::chrono::steady_clock::now()) {}
  // The child is killed and reaped before its folder is removed, so it cannot write there during
  // the removal.
  ~ProcessGhostTrace() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // True means the trace is over, not that it succeeded: `out` is touched only after a clean exit
  // with a readable track file.
  bool Poll(Marvolt::GhostTrack& out) override {
    if (pid_ <= 0) return true;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == 0) {
      if (std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count() < kDeadlineSeconds)
        return false;
      Log::Warning("daily: a ghost's replay took longer than ", kDeadlineSeconds, " s to play; stopped");
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return true;
    }
    // The child is reaped, so its number may be given to another process; -1 keeps the destructor
    // from signalling that one.
    pid_ = -1;
    // This also covers a failed exec (status 127) and a child killed by a signal, such as at its
    // CPU limit.
    if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return true;
    std::string text, error;
    if (!ReadRegularFile(dir_ / "track.txt", kMaxTrackBytes, text, error) ||
        !Marvolt::GhostTrack::Decode(text, out, error))
      Log::Warning("daily: a ghost's track cannot be read: ", error);
    return true;
  }

private:
  std::filesystem::path dir_;
  pid_t pid_;
  std::chrono::steady_clock::time_point started_;
};

/// In the child: its limits, no inherited output, then the program. Never returns.
[[noreturn]] void RunChild(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Limits survive exec, so they bind the program too; soft and hard are equal, which leaves it no
  // room to raise the soft one.
  const rlimit cpu{kCpuSeconds, kCpuSeconds};
  const rlimit file{kMaxFileBytes, kMaxFileBytes};
  ::setrlimit(RLIMIT_CPU, &cpu);
  ::setrlimit(RLIMIT_FSIZE, &file);
  if (const int null = ::open("/dev/null", O_RDWR); null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
  }
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

std::unique_ptr<Marvolt::GhostTrace> Start(const std::string& program, const std::string& replay) {
  const char* tmp = std::getenv("TMPDIR");
  // A relative TMPDIR is passed over for /tmp. mkdtemp replaces the X's in place, so afterwards
  // `pattern` is the folder's real path.
  std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/lanebeat-ghost-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    Log::Warning("daily: no folder for a ghost's replay in ", pattern);
    return nullptr;
  }
  const std::filesystem::path dir = pattern;
  std::string error;
  if (!WriteFileWhole(dir / "run.lbr", replay, ".tmp", error)) {
    Log::Warning("daily: a ghost's replay cannot be written: ", error);
    std::error_code ec;
    // No trace object owns the folder yet, so it is removed by hand.
    std::filesystem::remove_all(dir, ec);
    return nullptr;
  }
  // Everything the child needs is made before the fork: after it only exec's own calls run.
  const std::vector<std::string> args = {program,         "--headless",
                                         "--replay",      (dir / "run.lbr").string(),
                                         "--ghost-track", (dir / "track.txt").string(),
                                         "--log-level",   "error"};
  const pid_t pid = ::fork();
  if (pid == 0) RunChild(args);
  if (pid < 0) Log::Warning("daily: a ghost's replay cannot be played (no process)");
  // After a failed fork pid is -1: the first Poll returns true at once and the destructor still
  // removes the folder.
  return std::make_unique<ProcessGhostTrace>(dir, pid);
}

}  // namespace

Marvolt::GhostTracer ProcessGhostTracer(std::string program) {
  return [program = std::move(program)](const std::string& replay) { return Start(program, replay); };
}

std::string OwnProgram() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

}  // namespace lb::app
