// The server's command line: what it listens on, which store it uses, and its limits.
#pragma once

#include <string>
#include <vector>

#include "HttpServer.h"

namespace lbs {

struct Options {
  ServerSettings server;
  std::string sqlitePath;  // empty: the default file in the data folder
  std::string redis;       // HOST:PORT; chooses the Redis backend
  std::string dataDir;
  std::string webDir;   // the browser game's folder, served under /play/
  std::string tlsCert;  // both or neither: https on the one port
  std::string tlsKey;
  std::string logLevel = "info";
  bool help = false;
  int checkWorkers = 0;    // processes checking runs at once (0: one per core)
  size_t checkQueue = 64;  // runs waiting to be checked before uploads get 503
};

/// Parses argv. False with `error` set on a bad command line.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
std::string HelpText();
/// The game's data folder: --data-dir, else $XDG_DATA_HOME/lanebeat, else ~/.local/share/lanebeat.
std::string DefaultDataDir();

}  // namespace lbs
