// Log lines collected while a capture is alive, for tests that check what the code reported.
#pragma once

#include "platform/Log.h"

#include <string>
#include <string_view>
#include <vector>

namespace lb::test {

class LogCapture final : public LogSink {
public:
  LogCapture() { Log::AddSink(this); }
  ~LogCapture() override { Log::RemoveSink(this); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  void Write(LogLevel level, std::string_view text) override {
    levels.push_back(level);
    lines.emplace_back(text);
  }
  /// Lines containing `part`.
  int Count(std::string_view part) const {
    int n = 0;
    for (const std::string& line : lines) n += line.find(part) != std::string::npos;
    return n;
  }
  /// Lines written at `level`.
  int Count(LogLevel level) const {
    int n = 0;
    for (LogLevel l : levels) n += l == level;
    return n;
  }
  bool Contains(std::string_view part) const { return Count(part) > 0; }

  std::vector<std::string> lines;
  std::vector<LogLevel> levels;
};

}  // namespace lb::test
