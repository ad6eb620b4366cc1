// Runs a command line through the shell and collects its standard output and exit code, for
// tests that drive the game program whole.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace lb::test {

struct ProgramResult {
  int code = -1;  ///< the exit code; -1 when it did not exit normally
  std::string out;
};

/// `program args`, its stderr sent to `stderrTo` ("/dev/null" drops the log; "&1" mixes it in).
inline ProgramResult RunProgram(const std::string& program, const std::string& args,
                                const std::string& stderrTo = "/dev/null") {
  const std::string cmd = program + " " + args + " 2>" + stderrTo;
  ProgramResult r;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

}  // namespace lb::test
