// Where log lines go: stderr, DATA/lanebeat.log (rotated at a size cap so that it can never
// fill a disk: one older file, lanebeat.log.1, is kept), and the event stream.
#pragma once

#include "platform/Log.h"
#include "platform/World.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lb::app {

class LogFile final : public LogSink {
public:
  static constexpr long kMaxBytes = 4L * 1024 * 1024;
  /// Opens (appends to) `path`; lines go to stderr only when it cannot be opened or is no regular
  /// file (a FIFO, a link), with a line on stderr. A file removed while the game runs (its folder
  /// deleted) is made again once the folder is back.
  explicit LogFile(std::filesystem::path path, long maxBytes = kMaxBytes);
  ~LogFile() override;
  void Write(LogLevel level, std::string_view text) override;

private:
  void Rotate();
  void ReopenIfRemoved();
  std::filesystem::path path_;
  long maxBytes_;
  std::FILE* file_ = nullptr;
  long size_ = 0;
};

/// Forwards log lines to the world's event stream as `log` events: those of the thread that made
/// it (the game's). Careful: the mixer's streamer and the sound-opening thread log too; their
/// lines stay in the log file and on stderr, so the event file is written by one thread only and
/// its frames never depend on another thread's timing.
class EventLog final : public LogSink {
public:
  explicit EventLog(World& world) : world_(world) {}
  /// The first scene may load on a thread of its own while the game's thread opens the window.
  /// The game's thread calls Lend() before starting it: its own lines wait from then on until
  /// TakeBack(), so the event file keeps one writer at a time.
  void Lend() { writer_ = std::thread::id(); }
  /// The loading thread calls Borrow() first: its lines are then the game's.
  void Borrow() { writer_ = std::this_thread::get_id(); }
  /// The game's thread, once the loading thread is done: it writes again, first the lines it held.
  void TakeBack() {
    writer_ = home_;
    for (const auto& [level, text] : held_) Emit(level, text);
    held_.clear();
  }
  void Write(LogLevel level, std::string_view text) override {
    const std::thread::id self = std::this_thread::get_id();
    if (self == writer_.load()) Emit(level, text);
    else if (self == home_) held_.emplace_back(level, std::string(text));
  }

private:
  void Emit(LogLevel level, std::string_view text) {
    world_.Emit("log", {{"level", LogLevelName(level)}, {"text", std::string(text)}});
  }
  World& world_;
  const std::thread::id home_ = std::this_thread::get_id();
  std::atomic<std::thread::id> writer_{home_};
  std::vector<std::pair<LogLevel, std::string>> held_;  ///< the home thread's, while lent
};

}  // namespace lb::app
