// Log lines with a level. The app installs the sinks (stderr, the capped log file, the event
// stream); until then lines go to stderr. Cheap when a level is filtered out.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace lb {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

/// Name of a level as written in log lines and accepted by --log-level ("debug", "info", ...).
const char* LogLevelName(LogLevel level);
/// Parses a level name; returns false and leaves `out` alone when the name is unknown.
bool ParseLogLevel(std::string_view name, LogLevel& out);

/// Receives every log line at or above the global level. Sinks are owned by the caller and
/// must outlive their registration.
class LogSink {
public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view text) = 0;
};

namespace Log {
/// Longest line handed to the sinks, in bytes; a longer one is cut and says so.
constexpr std::size_t kMaxLineBytes = 4096;
/// A line as the sinks get it: control bytes, C1 controls and bytes that are not UTF-8 written
/// as \xHH (no terminal escape sequence gets through), cut to kMaxLineBytes.
std::string Clean(std::string_view text);
/// Lines below this level are dropped before formatting.
void SetLevel(LogLevel level);
LogLevel Level();
/// Adds or removes a sink; with no sink registered, lines go to stderr.
void AddSink(LogSink* sink);
void RemoveSink(LogSink* sink);
/// Writes one line, cleaned, to every sink.
void Write(LogLevel level, std::string_view text);

template <class... Args>
void Print(LogLevel level, const Args&... args) {
  if (level < Level()) return;
  std::ostringstream out;
  (out << ... << args);
  Write(level, out.str());
}
template <class... Args>
void Debug(const Args&... args) {
  Print(LogLevel::Debug, args...);
}
template <class... Args>
void Info(const Args&... args) {
  Print(LogLevel::Info, args...);
}
template <class... Args>
void Warning(const Args&... args) {
  Print(LogLevel::Warning, args...);
}
template <class... Args>
void Error(const Args&... args) {
  Print(LogLevel::Error, args...);
}
}  // namespace Log

}  // namespace lb
