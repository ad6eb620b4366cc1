// EnsureDisplay: Xvfb as a child process, its display number read back through a pipe.
#include "XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace lb::test {

namespace {
pid_t g_xvfb = -1;
bool g_ready = false;

// Reads Xvfb's "N\n" from the pipe, waiting at most `ms` milliseconds in all.
bool ReadDisplayNumber(int fd, std::string& number, int ms) {
  char c = 0;
  while (ms > 0) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) == 0) {
      ms -= 100;
      continue;
    }
    ssize_t n = read(fd, &c, 1);
    if (n <= 0) return false;  // Xvfb exited without a display
    if (c == '\n') return !number.empty();
    number += c;
  }
  return false;
}

bool StartXvfb(std::string& why) {
  int fds[2];
  if (pipe(fds) != 0) {
    why = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"), const_cast<char*>("3"),
                  const_cast<char*>("-screen"),   const_cast<char*>("0"),          const_cast<char*>("1280x1024x24"),
                  const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),        nullptr};
  int rc = posix_spawnp(&g_xvfb, "Xvfb", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    g_xvfb = -1;
    why = "Xvfb not found (install the xvfb package): " + std::string(std::strerror(rc));
    return false;
  }
  std::string number;
  bool ok = ReadDisplayNumber(fds[0], number, 15000);
  close(fds[0]);
  if (!ok) {
    StopDisplay();
    why = "Xvfb did not report a display";
    return false;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  std::atexit(StopDisplay);
  return true;
}
}  // namespace

bool EnsureDisplay(std::string& why) {
  if (g_ready) return true;
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return g_ready = true;
  // Software GL gives the same pixels on every machine; two threads suit a small CI machine.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  setenv("LP_NUM_THREADS", "2", 0);
  return g_ready = StartXvfb(why);
}

void StopDisplay() {
  if (g_xvfb <= 0) return;
  kill(g_xvfb, SIGTERM);
  waitpid(g_xvfb, nullptr, 0);
  g_xvfb = -1;
}

}  // namespace lb::test
