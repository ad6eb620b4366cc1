// The checker's own thread starts workers and collects their verdicts, so the event loop never
// waits on a child. A worker writes one small record to its pipe and exits; a worker that dies,
// overruns its limits or writes nothing is a refusal the client can retry (503).
#include "ForkChecker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Log.h"
#include "platform/Log.h"

namespace lbs {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

RunVerdict Decode(const std::string& text) {
  RunVerdict v;
  v.status = 503;
  v.reason = "the run could not be checked; try again later";
  if (text.size() < 3) return v;
  const size_t sp = text.find(' ', 2);
  if (sp == std::string::npos) return v;
  const std::string number = text.substr(2, sp - 2), rest = text.substr(sp + 1);
  char* end = nullptr;
  const long long n = std::strtoll(number.c_str(), &end, 10);
  if (end == number.c_str() || *end) return v;
  if (text[0] == '1') {
    v.ok = true;
    v.score = n;
    v.song = rest;
  } else {
    v.status = int(n);
    v.reason = rest;
  }
  return v;
}

/// The worker's limits, then the check program in its place. Between fork and exec only calls
/// that take no lock: fd 0 is the run, fd 3 the pipe back, stderr stays, nothing else is open.
[[noreturn]] void RunWorker(int body, int out, const ForkCheckerSettings& s, double cpu, char* const* argv) {
  ::dup2(body, 0);
  ::dup2(out, 3);
  ::syscall(SYS_close_range, 4u, ~0u, 0u);
  ::close(1);
  rlimit r{};
  r.rlim_cur = r.rlim_max = rlim_t(std::ceil(cpu));
  ::setrlimit(RLIMIT_CPU, &r);
  r.rlim_cur = r.rlim_max = s.memoryBytes;
  // AddressSanitizer maps terabytes of shadow memory: the sanitizer build goes without the cap.
  if (!kSanitized) ::setrlimit(RLIMIT_AS, &r);
  r.rlim_cur = r.rlim_max = 0;
  ::setrlimit(RLIMIT_FSIZE, &r);
  ::setrlimit(RLIMIT_CORE, &r);
  // Checking is background work: a ranking a player waits for goes first on a busy machine.
  ::setpriority(PRIO_PROCESS, 0, 10);
  ::execv(argv[0], argv);
  ::_exit(127);
}

/// The check program beside the running one (the build tree), else where the package puts it.
std::string FindWorkerProgram() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "lanebeat-check";
  const std::string exe(self, std::size_t(n));
  const std::string dir = exe.substr(0, exe.rfind('/') + 1);
  for (const std::string& candidate : {dir + "lanebeat-check", dir + "../lib/lanebeat/lanebeat-check"})
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  return dir + "lanebeat-check";
}

}  // namespace

ForkChecker::ForkChecker(ForkCheckerSettings s) : settings(std::move(s)) {
  if (settings.workers <= 0) settings.workers = std::max(1, int(::sysconf(_SC_NPROCESSORS_ONLN)));
  if (settings.workerProgram.empty()) settings.workerProgram = FindWorkerProgram();
  readyFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  thread = std::thread([this] { Loop(); });
}

ForkChecker::~ForkChecker() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
  thread.join();
  for (Worker& w : running) {
    ::kill(w.pid, SIGKILL);
    ::waitpid(w.pid, nullptr, 0);
    ::close(w.fd);
  }
  ::close(readyFd);
  ::close(wakeFd);
}

bool ForkChecker::Submit(uint64_t ticket, std::string body) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (queue.size() >= settings.queue) return false;
    queue.push_back({ticket, std::move(body)});
  }
  uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
  return true;
}

std::vector<CheckDone> ForkChecker::Take() {
  uint64_t count;
  [[maybe_unused]] auto n = ::read(readyFd, &count, sizeof count);
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<CheckDone> out;
  out.swap(done);
  return out;
}

void ForkChecker::Start(Job job) {
  // The run goes to the worker as a file in memory: its stdin, read at its own pace.
  const int body = ::memfd_create("lanebeat-run", MFD_CLOEXEC);
  int fds[2] = {-1, -1};
  const bool ready = body >= 0 && ::write(body, job.body.data(), job.body.size()) == ssize_t(job.body.size()) &&
                     ::lseek(body, 0, SEEK_SET) == 0 && ::pipe2(fds, O_CLOEXEC) == 0;
  if (!ready) {
    if (body >= 0) ::close(body);
    std::lock_guard<std::mutex> lock(mutex);
    done.push_back({job.ticket, Decode("")});
    return;
  }
  // The longest run a file may hold, played at 1000x real time, on top of the base: far more
  // than a real run needs, and the bound on what any file can cost.
  const double cpu = settings.cpuSeconds + settings.limits.maxRunSeconds / 1000.0;
  // Everything the child needs is made before the fork: after it, the child takes no lock.
  std::vector<std::string> args = {settings.workerProgram, std::to_string(settings.limits.maxRunSeconds),
                                   std::to_string(settings.limits.maxFrameSeconds),
                                   std::to_string(settings.limits.maxPressesPerSecond)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int pid = ::fork();
  if (pid == 0) RunWorker(body, fds[1], settings, cpu, argv.data());
  ::close(body);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    std::lock_guard<std::mutex> lock(mutex);
    done.push_back({job.ticket, Decode("")});
    return;
  }
  const auto wall = std::chrono::milliseconds(long(cpu * 2000.0) + 1000);
  running.push_back({job.ticket, pid, fds[0], {}, std::chrono::steady_clock::now() + wall});
}

void ForkChecker::Finish(Worker& w, bool timedOut) {
  if (timedOut) ::kill(w.pid, SIGKILL);
  int status = 0;
  ::waitpid(w.pid, &status, 0);
  ::close(w.fd);
  RunVerdict v = Decode(w.out);
  if (timedOut || !WIFEXITED(status)) {
    v = Decode("");
    v.reason = "the check of the run ran out of its time or memory";
    Log::Write(LogLevel::Warning, "a run check ended by signal " +
                                      std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0) +
                                      (timedOut ? " (over its time)" : ""));
  }
  std::lock_guard<std::mutex> lock(mutex);
  done.push_back({w.ticket, std::move(v)});
}

void ForkChecker::Loop() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (stopping) return;
      while (int(running.size()) < settings.workers && !queue.empty()) {
        Job job = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        Start(std::move(job));
        lock.lock();
      }
    }
    std::vector<pollfd> fds{{wakeFd, POLLIN, 0}};
    for (const Worker& w : running) fds.push_back({w.fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 50);
    if (fds[0].revents) {
      uint64_t count;
      [[maybe_unused]] auto n = ::read(wakeFd, &count, sizeof count);
    }
    bool any = false;
    const auto now = std::chrono::steady_clock::now();
    for (size_t i = running.size(); i-- > 0;) {
      Worker& w = running[i];
      bool ended = false;
      if (fds[i + 1].revents) {
        char buf[512];
        const ssize_t n = ::read(w.fd, buf, sizeof buf);
        if (n > 0 && w.out.size() < 4096) w.out.append(buf, size_t(n));
        ended = n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
      }
      const bool late = !ended && now > w.deadline;
      if (ended || late) {
        Finish(w, late);
        running.erase(running.begin() + long(i));
        any = true;
      }
    }
    if (any) {
      uint64_t one = 1;
      [[maybe_unused]] auto n = ::write(readyFd, &one, sizeof one);
    }
  }
}

}  // namespace lbs
