// The server's log: leveled lines on stderr, buffered and written once per turn of the event
// loop so that logging costs one write call, not one per line.
#pragma once

#include <string>
#include <string_view>

namespace lbs {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

bool ParseLogLevel(std::string_view text, LogLevel& out);

class Log {
public:
  static void SetLevel(LogLevel level);
  static bool Enabled(LogLevel level);
  /// Appends one line; flushed by Flush() (and at once for errors).
  static void Write(LogLevel level, std::string_view line);
  static void Flush();
};

/// Appends `text` as a JSON string literal (quotes included).
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace lbs
