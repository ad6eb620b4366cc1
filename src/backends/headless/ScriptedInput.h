// Headless input from a script (--input FILE), one change a line:
//   WHEN down X Y | WHEN up | WHEN move X Y | WHEN key NAME down|up | WHEN text WHAT
// where WHEN is a frame number or @SECONDS (the first frame at or after that time on the game's
// unscaled clock, so one script means the same at every frame rate), and WHAT, typed into a text
// field, is the rest of the line after one space (taken as it stands: '#' is no comment there).
// Elsewhere '#' starts a comment (a whole line or the end of one); blank lines are skipped; a
// malformed line is logged and skipped. Changes apply in frame (or time) order, lines of one
// moment in file order; a frame's numbered lines before its timed ones.
#pragma once

#include "platform/Input.h"

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace lb {

class ScriptedInput final : public InputSource {
public:
  struct Change {
    long frame = 0;
    /// Seconds on the unscaled clock for an @SECONDS line; negative for a numbered frame's line.
    double time = -1.0;
    enum class Kind { Down, Up, Move, KeyDown, KeyUp, Text } kind = Kind::Down;
    float x = 0, y = 0;
    Key key = Key::Space;
    std::string text;  ///< Text: what is typed
  };
  /// Parses script text; `name` is used in log lines.
  static ScriptedInput FromText(const std::string& text, const std::string& name = "input");
  /// Largest script read, as for the settings files.
  static constexpr std::size_t kMaxFileBytes = std::size_t(16) << 20;
  /// Reads a script file; nullopt (with a log line) when it is no regular file of at most
  /// kMaxFileBytes or cannot be read.
  static std::optional<ScriptedInput> FromFile(const std::filesystem::path& path);
  /// Adds a change (autoplay and tests drive input this way too).
  void Add(const Change& change);

  /// Without a clock only the numbered frames' lines apply.
  void Sample(long frame, InputState& state) override;
  void SampleAt(long frame, double seconds, InputState& state) override;
  /// The numbered frames' changes, in replay order.
  const std::vector<Change>& changes() const { return changes_; }
  /// The time-stamped changes, in replay order.
  const std::vector<Change>& timed() const { return timed_; }

private:
  static std::optional<Change> TextLine(const std::string& line);
  static const char* ParseLine(std::istringstream& in, const std::string& first, Change& c);
  /// Reads WHEN (a frame number or @SECONDS) into `c`; false when it is neither.
  static bool ReadWhen(const std::string& first, Change& c);
  static void Apply(const Change& c, InputState& state);
  /// Files a parsed line with its kind, before the sort.
  void Keep(const Change& change);
  std::vector<Change> changes_;  // sorted by frame, stable
  std::vector<Change> timed_;    // sorted by time, stable
  std::size_t next_ = 0;
  std::size_t nextTimed_ = 0;
};

}  // namespace lb
