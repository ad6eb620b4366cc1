// The game's event stream (--events FILE): one JSON object a line. The world adds `frame`,
// `time` and `event` in front of each event's own fields.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace lb {

class EventSink {
public:
  virtual ~EventSink() = default;
  /// Writes one complete line. Failures are the sink's to log once; the game goes on.
  virtual void Write(const nlohmann::ordered_json& line) = 0;
  /// Hands the lines written so far to the file as whole lines; the app calls it once a frame.
  virtual void Flush() {}
  /// Whether lines of event `name` go anywhere. A sink that keeps only some events says so, and
  /// the world then does not build the others' lines (most frames emit one nobody reads).
  virtual bool Wants(std::string_view /*name*/) const { return true; }
};

}  // namespace lb
