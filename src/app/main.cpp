// lanebeat: the game's entry point.
#include "app/CommandLine.h"
#include "app/Game.h"
#include "platform/SettingTable.h"

#include <chrono>
#include <cstdio>

// Parses the arguments, then either prints the one text asked for and exits with 0, or passes the
// options to RunGame and exits with its result; a command line that fails to parse exits with 2.
int main(int argc, char** argv) {
  // Read before parsing, so times measured from it include the parsing.
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = lb::app::ParseCommandLine(args);
  if (!parsed.options) {
    std::fprintf(stderr, "lanebeat: %s\n", parsed.error.c_str());
    return 2;
  }
  const lb::app::Options& o = *parsed.options;
  // The first match wins: help together with version prints only the help.
  if (o.help) {
    std::fputs(lb::app::HelpText(), stdout);
    return 0;
  }
  if (o.helpSettings) {
    std::fputs(lb::SettingsMarkdown().c_str(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("lanebeat %s\n", LB_VERSION);
    return 0;
  }
  return lb::app::RunGame(o, start);
}
