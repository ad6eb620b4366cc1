// Parsing the command line. Every option of the game's external face is accepted; options
// whose features are not built yet are documented as such and do nothing.
#include "app/CommandLine.h"

#include "app/Autoplay.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace lb::app {

namespace {
#if !defined(__cpp_lib_to_chars)
/// A decimal number in from_chars's form (no spaces, no '+', no hex), for a standard library
/// without from_chars of floating point (Emscripten's libc++); the C locale's strtod reads it.
bool ParseDecimal(const std::string& text, double& out) {
  // These are forms that strtod would take but from_chars would not, such as a leading space or
  // "0x10", so they are turned away first.
  if (text.empty() || text.find_first_of(" \t\n+xX") != std::string::npos) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // make a good number fail.
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  // The whole text must be used up: "12abc" stops at the 'a' and fails, as does a number too large
  // for a double.
  return errno == 0 && end == text.c_str() + text.size();
}
#endif

// Reads all of the text as one number of type T, or returns false. The callers' range checks come
// on top of this, as it judges only the form and whether the value fits T.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
#if !defined(__cpp_lib_to_chars)
  // Only floating types take this way; integers use from_chars in every build. Being constexpr,
  // the branch keeps from_chars from being compiled for a type the library lacks.
  if constexpr (std::is_floating_point_v<T>) {
    double value = 0.0;
    if (!ParseDecimal(text, value)) return false;
    out = T(value);
    return true;
  } else
#endif
  {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    // Both tests are needed: "30x" gives 30 without an error, but p stops at the 'x', short of the
    // end.
    return ec == std::errc() && p == end;
  }
}

/// Noon UTC of the day "YYYY-MM-DD" (years 1970-9999) as ticks; -1 for anything else.
int64_t ParseUtcDay(const std::string& text) {
  CivilTime c;
  // The length test comes first, so the fixed positions read here and below exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return -1;
  if (!ParseNumber(text.substr(0, 4), c.year) || !ParseNumber(text.substr(5, 2), c.month) ||
      !ParseNumber(text.substr(8, 2), c.day))
    return -1;
  // This also catches signs that the number parser lets through: in "2024--1-05" the month reads
  // as -1.
  if (c.year < 1970 || c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31) return -1;
  c.hour = 12;
  const int64_t ticks = TicksFromCivil(c);
  // A day past its month's end (02-30) comes back as another date.
  const CivilTime back = CivilFromTicks(ticks);
  // For example, 2023-02-30 comes back as 2 March, so the month differs and the result is -1,
  // while 2024-02-29 comes back unchanged.
  return back.month == c.month && back.day == c.day ? ticks : -1;
}

}  // namespace

const char* HelpText() {
  return R"(Lanebeat: a music-driven endless runner.

usage: lanebeat [options]

  --headless          run without a window, on a fixed clock (tests, benchmarks, demos)
  --autoplay          a built-in player presses play and plays the runs
  --autoplay-skill LEVEL
                      how the built-in player plays: perfect (as --autoplay), or like a
                      person: expert, casual or novice; implies --autoplay
  --frames N          stop after N frames
  --seconds S         stop after S seconds of game time (headless default: 60)
  --fps N             frames per second of the headless clock (default 30)
  --fixed-clock       the window on the headless clock: 1/fps a frame, frames unpaced,
                      sound not played (scripted windowed runs, tests)
  --seed N            seed of the game's random source (default 1)
  --clock-at DATE     the wall clock stands at noon UTC of DATE (YYYY-MM-DD): the daily
                      course and the reward timer see that day (tests)
  --data-dir DIR      where preferences and the log are kept
                      (default $XDG_DATA_HOME/lanebeat or ~/.local/share/lanebeat)
  --scene NAME        first scene (default: IntroScene in the window, then GameScene;
                      GameScene headless)
  --input FILE        scripted input: FRAME down X Y | FRAME up | FRAME move X Y |
                      FRAME key NAME down|up | FRAME text WHAT | FRAME drop PATH
  --song FILE         import FILE (any audio FFmpeg reads) and play the run to it
  --events FILE       write the game's events as JSON lines
  --replay FILE       play a recorded run (DATA/replays/*.lbr) headless and print its result
  --ghost-track FILE  with --replay: write where the last run's runner was, frame by frame
                      (the daily course's ghosts)
  --frame-times FILE  headless: frames that last otherwise (FRAME SECONDS a line)
  --screenshot FILE   write frame --frames N as a PNG (with the window)
  --screenshot-frames K
                      with --screenshot, also the K frames before it, each as FILE
                      with its frame number before the extension
  --record FILE       record the mixed audio as a float WAV (with the audio backend)
  --uncapped          lift the frame-rate cap and vsync (with the window)
  --config FILE       settings that override assets/settings.json
  --log-level LEVEL   debug, info, warning or error (default info)
  --help              this text
  --help-settings     the settings: key, what each holds, default, who reads it
  --version           the game's version

exit codes: 0 done and saved, 1 could not run or could not save, 2 bad command line
)";
}

// Reads the arguments from left to right and stops at the first bad one, returning either the
// options or a message. The program's own name must already be gone, because args[0] is taken as
// an option. When an option is repeated, the later value replaces the earlier one.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  Options o;
  auto fail = [](std::string why) { return ParseResult{std::nullopt, std::move(why)}; };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i onto it, so the loop's own step
    // then passes it: "--frames 100" at 0 and 1 goes on at 2. It is false when the option comes
    // last.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") o.headless = true;
    else if (a == "--autoplay") o.autoplay = true;
    else if (a == "--uncapped") o.uncapped = true;
    else if (a == "--fixed-clock") o.fixedClock = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--help-settings") o.helpSettings = true;
    else if (a == "--version") o.version = true;
    else if (a == "--frames") {
      if (!value(v) || !ParseNumber(v, o.frames) || o.frames < 0) return fail("--frames needs a whole number >= 0");
    } else if (a == "--seconds") {
      // Written as !(seconds >= 0) because NaN fails every comparison and so is refused here;
      // infinity passes that test and needs the isfinite check.
      if (!value(v) || !ParseNumber(v, o.seconds) || !(o.seconds >= 0) || !std::isfinite(o.seconds))
        return fail("--seconds needs a number of seconds >= 0");
    } else if (a == "--fps") {
      // The lower bound keeps a frame's length of 1/fps finite; the bounds allow frames from 1
      // second down to 0.001 seconds.
      if (!value(v) || !ParseNumber(v, o.fps) || o.fps < 1 || o.fps > 1000)
        return fail("--fps needs a whole number from 1 to 1000");
    } else if (a == "--screenshot-frames") {
      if (!value(v) || !ParseNumber(v, o.screenshotFrames) || o.screenshotFrames < 0)
        return fail("--screenshot-frames needs a whole number >= 0");
    } else if (a == "--clock-at") {
      // The ticks are stored and tested in one go. A bad date leaves -1 in o, but fail returns a
      // result without these options.
      if (!value(v) || (o.clockAt = ParseUtcDay(v)) < 0) return fail("--clock-at needs a date as YYYY-MM-DD");
    } else if (a == "--seed") {
      if (!value(v) || !ParseNumber(v, o.seed)) return fail("--seed needs a whole number >= 0");
    } else if (a == "--autoplay-skill") {
      // FindAutoplaySkill decides which names count; its result is dropped here and only the name
      // is kept.
      if (!value(o.autoplaySkill) || !FindAutoplaySkill(o.autoplaySkill))
        return fail("--autoplay-skill needs perfect, expert, casual or novice");
      // Set only once the level has passed, so naming a level is enough to start the built-in
      // player.
      o.autoplay = true;
    } else if (a == "--log-level") {
      // The parsed level only proves the name valid; the options keep the text.
      LogLevel level;
      if (!value(o.logLevel) || !ParseLogLevel(o.logLevel, level))
        return fail("--log-level needs debug, info, warning or error");
    } else if (a == "--data-dir" || a == "--scene" || a == "--input" || a == "--events" || a == "--screenshot" ||
               a == "--record" || a == "--config" || a == "--song" || a == "--replay" || a == "--frame-times" ||
               a == "--ghost-track") {
      // Each option named in the condition above needs its own arm here, except --config, which is
      // the last one. A new option added only above would end up written to o.config.
      std::string* target = a == "--data-dir"      ? &o.dataDir
                            : a == "--scene"       ? &o.scene
                            : a == "--input"       ? &o.input
                            : a == "--events"      ? &o.events
                            : a == "--screenshot"  ? &o.screenshot
                            : a == "--record"      ? &o.record
                            : a == "--song"        ? &o.song
                            : a == "--replay"      ? &o.replay
                            : a == "--frame-times" ? &o.frameTimes
                            : a == "--ghost-track" ? &o.ghostTrack
                                                   : &o.config;
      // value fills the target before the empty test reads it. An empty argument is refused,
      // because the checks after the loop take an empty string to mean the option was not given.
      if (!value(*target) || target->empty()) return fail(a + " needs a value");
      // Records that the scene was asked for, which the name in o.scene alone would not tell from
      // a default.
      if (a == "--scene") o.sceneGiven = true;
    } else {
      return fail("unknown option '" + a + "' (see --help)");
    }
  }
  // Checks between options wait until all are read, so "--replay FILE --headless" and the reverse
  // order both pass.
  if (!o.replay.empty() && !o.headless) return fail("--replay plays headless: add --headless");
  // With the check before it, this means --ghost-track needs --headless too.
  if (!o.ghostTrack.empty() && o.replay.empty()) return fail("--ghost-track goes with --replay");
  return {o, {}};
}

}  // namespace lb::app
