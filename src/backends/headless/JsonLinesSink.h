// The event stream as a file of JSON lines. Lines gather in memory and go to the file as
// whole lines, once a frame (Flush) or when many have gathered, so a process killed at any
// moment leaves only complete lines behind. A failing write is reported once on stderr (not
// through the log, which itself writes events) and the game goes on.
#pragma once

#include "platform/EventStream.h"

#include <filesystem>
#include <memory>
#include <string>

namespace lb {

class JsonLinesSink final : public EventSink {
public:
  /// Lines gathered before they are written even within one frame.
  static constexpr std::size_t kMaxPendingBytes = 1 << 20;

  /// Opens (truncates) `path`; nullptr, with a log line, when it cannot be created.
  static std::unique_ptr<JsonLinesSink> Open(const std::filesystem::path& path);
  ~JsonLinesSink() override;
  void Write(const nlohmann::ordered_json& line) override;
  void Flush() override;
  /// Writes what is left and closes the file; false (said once on stderr) when any line was
  /// lost. Safe to call twice.
  bool Close();

private:
  explicit JsonLinesSink(int fd) : fd_(fd) {}
  int fd_;
  std::string pending_;
  bool failed_ = false;
};

}  // namespace lb
