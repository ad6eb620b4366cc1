// The game's command line: the options, their parsing and the help text.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lb::app {

struct Options {
  bool headless = false;
  bool autoplay = false;
  std::string autoplaySkill = "perfect";  ///< how the built-in player plays (--autoplay-skill)
  long frames = -1;                       ///< stop after this many frames (-1: no limit)
  double seconds = -1.0;                  ///< stop after this much game time (-1: no limit)
  int fps = 30;                           ///< headless frames per second
  uint64_t seed = 1;
  /// --clock-at YYYY-MM-DD: the wall clock stands at noon UTC of that day (UTC ticks; -1: the
  /// device's clock). Tests fix the daily course's day with it.
  int64_t clockAt = -1;
  std::string dataDir;
  std::string scene = "GameScene";
  bool sceneGiven = false;  ///< --scene was on the command line (else the window starts at the intro)
  std::string input;
  std::string replay;      ///< --replay FILE: play a recorded run headless
  std::string ghostTrack;  ///< --ghost-track FILE: with --replay, the last run's runner, frame by frame
  std::string frameTimes;  ///< --frame-times FILE: headless frames of other lengths (FRAME SECONDS a line)
  std::string events;
  std::string screenshot;
  long screenshotFrames = 0;  ///< also write this many frames before the last (--screenshot-frames)
  std::string record;
  bool uncapped = false;
  /// The window on the headless clock: 1/fps of game time a frame, frames not paced, sound not
  /// played (it follows the clock), so a scripted windowed run takes only its drawing time.
  bool fixedClock = false;
  std::string config;
  std::string song;  ///< a song file to import and play (--song)
  std::string logLevel = "info";
  bool help = false;
  /// --help-settings: print the table of settings (Markdown) and exit.
  bool helpSettings = false;
  bool version = false;
};

/// No frame-rate cap and no vsync: measuring, or a clock that does not follow real time.
inline bool Unpaced(const Options& o) { return o.uncapped || o.fixedClock; }

struct ParseResult {
  std::optional<Options> options;  ///< empty on error
  std::string error;               ///< what was wrong, for the user
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
const char* HelpText();

}  // namespace lb::app
