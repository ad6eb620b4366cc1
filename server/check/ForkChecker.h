// Checks uploaded runs in worker processes: one fork and exec of lanebeat-check per run, at most `workers` at a time
// (one per core by default), each under a CPU limit (RLIMIT_CPU), an address-space limit (RLIMIT_AS), no file writes
// (RLIMIT_FSIZE 0), none of the server's descriptors, and a wall-clock deadline after which it is killed. Runs wait in
// a bounded queue; a full queue refuses at once.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "ReplayVerdict.h"
#include "RunChecker.h"

namespace lbs {

struct ForkCheckerSettings {
  int workers = 0;          // 0: one per core
  size_t queue = 64;        // runs waiting beyond the ones being checked
  double cpuSeconds = 2.0;  // per check, plus the longest run's length / 1000
  size_t memoryBytes = size_t{1} << 30;
  std::string workerProgram;  // the check program (lanebeat-check); empty: beside this program
  CheckLimits limits;
};

class ForkChecker final : public RunChecker {
public:
  explicit ForkChecker(ForkCheckerSettings settings);
  ~ForkChecker() override;
  bool Submit(uint64_t ticket, std::string body) override;
  int ReadyFd() const override { return readyFd; }
  std::vector<CheckDone> Take() override;

private:
  struct Job {
    uint64_t ticket;
    std::string body;
  };
  struct Worker {
    uint64_t ticket;
    int pid;
    int fd;
    std::string out;
    std::chrono::steady_clock::time_point deadline;
  };
  void Loop();
  void Start(Job job);
  void Finish(Worker& w, bool timedOut);

  ForkCheckerSettings settings;
  int readyFd = -1;
  int wakeFd = -1;
  std::mutex mutex;
  std::deque<Job> queue;
  std::vector<CheckDone> done;
  std::vector<Worker> running;
  bool stopping = false;
  std::thread thread;
};

}  // namespace lbs
