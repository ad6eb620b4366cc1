// lanebeat-check: checks one uploaded run for the server. The server starts it afresh for each
// run (fork, its limits, exec), so the check never runs in a copy of the threaded server, where
// a lock held by another thread at the fork would stay held for good. Reads the replay on
// stdin, writes the verdict on fd 3.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ReplayVerdict.h"
#include "platform/Log.h"

namespace {

/// argv: the three check limits, as the server passes them.
lbs::CheckLimits LimitsFrom(int argc, char** argv) {
  lbs::CheckLimits limits;
  if (argc >= 4) {
    limits.maxRunSeconds = std::strtod(argv[1], nullptr);
    limits.maxFrameSeconds = std::strtod(argv[2], nullptr);
    limits.maxPressesPerSecond = std::atoi(argv[3]);
  }
  return limits;
}

}  // namespace

int main(int argc, char** argv) {
  // The server's body limit, and one byte more so that a longer stream is not cut to fit.
  constexpr std::size_t kMaxBody = (std::size_t{256} << 10) + 1;
  std::string body;
  char buffer[1 << 16];
  for (ssize_t n; body.size() < kMaxBody && (n = ::read(0, buffer, sizeof buffer)) > 0;)
    body.append(buffer, std::size_t(n));
  // The game's own log lines (a share with no window, and the like) are no server business.
  lb::Log::SetLevel(lb::LogLevel::Error);
  const std::string text = lbs::EncodeVerdict(lbs::CheckReplayFile(body, LimitsFrom(argc, argv)));
  return ::write(3, text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1;
}
