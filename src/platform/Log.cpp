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

namespace {
/// Length of the valid UTF-8 sequence at `p` that is not a control (0 when there is none).
std::size_t PrintableUtf8(const unsigned char* p, std::size_t left) {
  const unsigned char b = p[0];
  if (b >= 0x20 && b < 0x7f) return 1;
  std::size_t n = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
  if (n == 0 || n > left) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((p[i] & 0xc0) != 0x80) return 0;
  const unsigned c1 = p[1];
  if (b == 0xc2 && c1 < 0xa0) return 0;   // C1 controls, U+0080..U+009F
  if (b == 0xe0 && c1 < 0xa0) return 0;   // overlong
  if (b == 0xed && c1 >= 0xa0) return 0;  // surrogates
  if (b == 0xf0 && c1 < 0x90) return 0;   // overlong
  if (b == 0xf4 && c1 >= 0x90) return 0;  // past U+10FFFF
  return n;
}
}  // namespace

namespace Log {
std::string Clean(std::string_view text) {
  std::string out;
  out.reserve(std::min(text.size(), kMaxLineBytes) + 32);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = PrintableUtf8(p + i, text.size() - i);
    const std::size_t width = n ? n : 4;
    if (out.size() + width > kMaxLineBytes) break;
    if (n) {
      out.append(text.data() + i, n);
      i += n;
    } else {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[p[i] >> 4];
      out += hex[p[i] & 15];
      ++i;
    }
  }
  if (i < text.size()) out += " ... (" + std::to_string(text.size() - i) + " more bytes cut)";
  return out;
}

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

void Write(LogLevel level, std::string_view raw) {
  if (level < gLevel) return;
  const std::string clean = Clean(raw);
  const std::string_view text = clean;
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
