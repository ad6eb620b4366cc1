// Log buffering and JSON string escaping shared by the access log and the answers.
#include "Log.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace lbs {
namespace {
LogLevel gLevel = LogLevel::Info;
// Shared by all callers without a lock, so logging must stay on one thread.
std::string gBuffer;

const char* LevelName(LogLevel l) {
  switch (l) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}
}  // namespace

// Matches exact lower-case names and leaves `out` untouched on failure.
bool ParseLogLevel(std::string_view text, LogLevel& out) {
  if (text == "debug") out = LogLevel::Debug;
  else if (text == "info") out = LogLevel::Info;
  else if (text == "warning" || text == "warn") out = LogLevel::Warning;
  else if (text == "error") out = LogLevel::Error;
  else return false;
  return true;
}

void Log::SetLevel(LogLevel level) { gLevel = level; }
bool Log::Enabled(LogLevel level) { return level >= gLevel; }

void Log::Write(LogLevel level, std::string_view line) {
  if (!Enabled(level)) return;
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  char stamp[64];
  // The fraction is padded to three digits: 1700000000005 ms becomes 1700000000.005, where an
  // unpadded 5 would read as half a second.
  std::snprintf(stamp, sizeof stamp, "{\"ts\":%lld.%03lld,\"level\":\"%s\",", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000), LevelName(level));
  gBuffer += stamp;
  // A line is either a JSON object body ("\"k\":v,...") or free text kept as "msg".
  if (!line.empty() && line.front() == '"') {
    gBuffer += line;
  } else {
    gBuffer += "\"msg\":";
    AppendJsonString(gBuffer, line);
  }
  gBuffer += "}\n";
  // Warnings and errors go out at once, together with the lines buffered before them, which keeps
  // the order. The size bound covers a turn that logs a lot.
  if (level >= LogLevel::Warning || gBuffer.size() > 64 * 1024) Flush();
}

void Log::Flush() {
  size_t done = 0;
  while (done < gBuffer.size()) {
    // A write may take only part of the buffer, so the loop goes on from `done`.
    ssize_t n = ::write(STDERR_FILENO, gBuffer.data() + done, gBuffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // stderr gone: drop the lines rather than stall the server
    done += static_cast<size_t>(n);
  }
  gBuffer.clear();
}

void AppendJsonString(std::string& out, std::string_view text) {
  static const char* hex = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
    // Plain char may be signed: a byte such as 0xC3 would then be negative and pass for a control
    // character. As unsigned it is copied unchanged, which keeps UTF-8 text intact.
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20 || u == 0x7f) {
          out += "\\u00";
          out.push_back(hex[u >> 4]);
          out.push_back(hex[u & 15]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

}  // namespace lbs
