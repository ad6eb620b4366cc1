// The event stream as a file of JSON lines. A failing write is reported once on stderr (not
// through the log, which itself writes events) and the game goes on.
#pragma once

#include "platform/EventStream.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace lb {

class JsonLinesSink final : public EventSink {
public:
  /// Opens (truncates) `path`; nullptr, with a log line, when it cannot be created.
  static std::unique_ptr<JsonLinesSink> Open(const std::filesystem::path& path);
  ~JsonLinesSink() override;
  void Write(const nlohmann::ordered_json& line) override;

private:
  explicit JsonLinesSink(std::FILE* file) : file_(file) {}
  std::FILE* file_;
  bool failed_ = false;
};

}  // namespace lb
