// The log's sink list and level. Single-threaded by design except for stderr fallback, which
// the audio thread never uses (it does not log).
#include "platform/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace lb {

namespace {
LogLevel gLevel = LogLevel::Info;
std::vector<LogSink*>& Sinks() {
  static std::vector<LogSink*> sinks;
  return sinks;
}
std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

bool ParseLogLevel(std::string_view name, LogLevel& out) {
  for (LogLevel l : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
    if (name == LogLevelName(l)) {
      out = l;
      return true;
    }
  }
  return false;
}

namespace Log {
void SetLevel(LogLevel level) { gLevel = level; }
LogLevel Level() { return gLevel; }

void AddSink(LogSink* sink) {
  std::lock_guard lock(SinkMutex());
  Sinks().push_back(sink);
}

void RemoveSink(LogSink* sink) {
  std::lock_guard lock(SinkMutex());
  auto& s = Sinks();
  s.erase(std::remove(s.begin(), s.end(), sink), s.end());
}

void Write(LogLevel level, std::string_view text) {
  if (level < gLevel) return;
  std::lock_guard lock(SinkMutex());
  if (Sinks().empty()) {
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), int(text.size()), text.data());
    return;
  }
  // Careful: a sink may write further log lines (the event stream logs its own failures);
  // a copy keeps the walk valid. Such a nested line would deadlock, so sinks must not log.
  auto sinks = Sinks();
  for (LogSink* s : sinks) s->Write(level, text);
}
}  // namespace Log

}  // namespace lb
