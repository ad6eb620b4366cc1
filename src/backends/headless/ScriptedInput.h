// Headless input from a script (--input FILE), one change a line:
//   FRAME down X Y | FRAME up | FRAME move X Y | FRAME key NAME down|up | FRAME text WHAT
// where WHAT, typed into a text field in that frame, is the rest of the line after one space
// (taken as it stands: '#' is no comment there). Elsewhere '#' starts a comment (a whole line or the end of one); blank
// lines are skipped; a malformed line is logged and skipped. Changes apply in frame order, lines of one frame in file
// order.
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
    enum class Kind { Down, Up, Move, KeyDown, KeyUp, Text, Drop } kind = Kind::Down;
    float x = 0, y = 0;
    Key key = Key::Space;
    std::string text;  ///< Text: what is typed; Drop: the path dropped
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

  void Sample(long frame, InputState& state) override;
  const std::vector<Change>& changes() const { return changes_; }

private:
  static std::optional<Change> TextLine(const std::string& line);
  static const char* ParseLine(std::istringstream& in, const std::string& first, Change& c);
  std::vector<Change> changes_;  // sorted by frame, stable
  std::size_t next_ = 0;
};

}  // namespace lb
