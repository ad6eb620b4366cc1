// Read whole within the same cap as an input script.
#include "app/FrameTimeScript.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <cmath>
#include <sstream>

namespace lb::app {

// Builds a map from frame number, counted from 0, to seconds, which ScriptedPacer looks up as each
// frame begins; one bad line rejects the whole script.
std::optional<std::map<long, double>> ReadFrameTimes(const std::filesystem::path& path) {
  std::string bytes, error;
  if (!ReadRegularFile(path, std::size_t{16} << 20, bytes, error)) {
    Log::Error("--frame-times ", path.string(), " ", error);
    return std::nullopt;
  }
  std::map<long, double> times;
  std::istringstream in(bytes);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream fields(line);
    long frame = 0;
    double seconds = 0.0;
    std::string rest;
    // A blank line, or one emptied by the comment cut, has no frame number and is skipped.
    if (!(fields >> frame)) continue;
    // Anything after the two numbers is an error too: "12 0.5 x" fails because rest reads "x".
    if (!(fields >> seconds) || (fields >> rest) || frame < 0 || !(seconds >= 0.0 && seconds <= 10.0)) {
      Log::Error(path.string(), ":", number, ": not a frame time (FRAME SECONDS, 0 to 10 s)");
      return std::nullopt;
    }
    // A frame named twice keeps the later line's time.
    times[frame] = seconds;
  }
  return times;
}

}  // namespace lb::app
