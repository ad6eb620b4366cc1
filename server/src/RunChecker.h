// What the server asks of whatever checks uploaded runs: take a replay file (or refuse it when
// the queue is full), and hand back verdicts, waking the event loop through a descriptor. The
// checking itself (the game's simulation, in worker processes) lives outside the server core.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Service.h"

namespace lbs {

struct CheckDone {
  uint64_t ticket = 0;
  RunVerdict verdict;
};

class RunChecker {
public:
  virtual ~RunChecker() = default;
  /// Queues `body` for checking under `ticket`; false when the queue is full.
  virtual bool Submit(uint64_t ticket, std::string body) = 0;
  /// Readable while verdicts wait to be taken.
  virtual int ReadyFd() const = 0;
  /// The verdicts done since the last call (and clears the descriptor's readiness).
  virtual std::vector<CheckDone> Take() = 0;
};

}  // namespace lbs
