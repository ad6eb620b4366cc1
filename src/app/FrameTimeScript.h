// Headless frames that last otherwise than 1/fps (--frame-times): a hitch or a window's uneven
// clock played on the fixed clock, so a window run can be stood for in tests.
#pragma once

#include "app/FrameDriver.h"

#include <filesystem>
#include <map>
#include <optional>

namespace lb::app {

/// "FRAME SECONDS" a line (# comments); nullopt after one error line naming the line.
std::optional<std::map<long, double>> ReadFrameTimes(const std::filesystem::path& path);

/// Every frame 1/fps, except those the script names.
class ScriptedPacer final : public FramePacer {
public:
  ScriptedPacer(double frameSeconds, std::map<long, double> script)
      : frameSeconds_(frameSeconds), script_(std::move(script)) {}
  double BeginFrame() override {
    const auto it = script_.find(frame_++);
    return it != script_.end() ? it->second : frameSeconds_;
  }

private:
  double frameSeconds_;
  std::map<long, double> script_;
  long frame_ = 0;
};

}  // namespace lb::app
