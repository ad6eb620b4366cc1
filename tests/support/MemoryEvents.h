// The event stream collected in memory, for tests that read what the game reported.
#pragma once

#include "platform/EventStream.h"

#include <string>
#include <vector>

namespace lbtest {

class MemoryEvents final : public lb::EventSink {
public:
  void Write(const nlohmann::ordered_json& line) override { lines.push_back(line); }
  /// Every line of one event, oldest first.
  std::vector<nlohmann::ordered_json> Named(const std::string& name) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& l : lines)
      if (l["event"] == name) out.push_back(l);
    return out;
  }
  std::vector<nlohmann::ordered_json> lines;
};

}  // namespace lbtest
