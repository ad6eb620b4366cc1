// Where log lines go: stderr, DATA/lanebeat.log (rotated at a size cap so that it can never
// fill a disk: one older file, lanebeat.log.1, is kept), and the event stream.
#pragma once

#include "platform/Log.h"
#include "platform/World.h"

#include <cstdio>
#include <filesystem>
#include <thread>

namespace lb::app {

class LogFile final : public LogSink {
public:
  static constexpr long kMaxBytes = 4L * 1024 * 1024;
  /// Opens (appends to) `path`; lines go to stderr only when it cannot be opened.
  explicit LogFile(std::filesystem::path path, long maxBytes = kMaxBytes);
  ~LogFile() override;
  void Write(LogLevel level, std::string_view text) override;

private:
  void Rotate();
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
  void Write(LogLevel level, std::string_view text) override {
    if (std::this_thread::get_id() != owner_) return;
    world_.Emit("log", {{"level", LogLevelName(level)}, {"text", std::string(text)}});
  }

private:
  World& world_;
  std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace lb::app
