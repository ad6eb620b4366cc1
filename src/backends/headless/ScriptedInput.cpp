// Parsing and replaying the scripted input.
#include "backends/headless/ScriptedInput.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace lb {

namespace {

constexpr double kTimeSlack = 1e-6;

}  // namespace

// The moment that starts a line: a frame number of 0 or more, or @SECONDS, nothing else.
bool ScriptedInput::ReadWhen(const std::string& first, Change& c) {
  try {
    std::size_t used = 0;
    if (!first.empty() && first[0] == '@') {
      const std::string number = first.substr(1);
      c.time = std::stod(number, &used);
      return used == number.size() && std::isfinite(c.time) && c.time >= 0.0;
    }
    c.frame = std::stol(first, &used);
    return used == first.size() && c.frame >= 0;
  } catch (const std::exception&) {
    return false;
  }
}

// "WHEN text WHAT" and "WHEN drop PATH": everything after the one space behind the verb is
// taken as it stands, '#' and spaces included, so a name or a path with either can be scripted.
std::optional<ScriptedInput::Change> ScriptedInput::TextLine(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t frameEnd = line.find_first_of(" \t", at);
  if (frameEnd == std::string::npos) return std::nullopt;
  const std::string first = line.substr(at, frameEnd - at);
  const std::size_t verbAt = line.find_first_not_of(" \t", frameEnd);
  if (verbAt == std::string::npos) return std::nullopt;
  const bool drop = line.compare(verbAt, 4, "drop") == 0;
  if (!drop && line.compare(verbAt, 4, "text") != 0) return std::nullopt;
  const std::size_t after = verbAt + 4;
  if (after < line.size() && line[after] != ' ') return std::nullopt;
  // A drop names a file; without one the line is no input line at all.
  if (drop && after + 1 >= line.size()) return std::nullopt;
  Change c;
  if (!ReadWhen(first, c)) return std::nullopt;
  c.kind = drop ? Change::Kind::Drop : Change::Kind::Text;
  c.text = after < line.size() ? line.substr(after + 1) : std::string();
  return c;
}

// Why a line (its comment cut off) is no input line; null when it is one and fills `c`.
const char* ScriptedInput::ParseLine(std::istringstream& in, const std::string& first, Change& c) {
  if (!ReadWhen(first, c)) return "no frame number or @seconds";
  std::string verb;
  if (!(in >> verb)) return "no change after the frame";
  if (verb == "down" || verb == "move") {
    c.kind = verb == "down" ? Change::Kind::Down : Change::Kind::Move;
    if (!(in >> c.x >> c.y)) return "a position needs two numbers";
  } else if (verb == "up") {
    c.kind = Change::Kind::Up;
  } else if (verb == "key") {
    std::string keyName, state;
    if (!(in >> keyName) || !ParseKey(keyName, c.key)) return "unknown key";
    if (!(in >> state) || (state != "down" && state != "up")) return "a key is down or up";
    c.kind = state == "down" ? Change::Kind::KeyDown : Change::Kind::KeyUp;
  } else {
    return "unknown change";
  }
  std::string extra;
  if (in >> extra) return "more fields than the change takes";
  return nullptr;
}

ScriptedInput ScriptedInput::FromText(const std::string& text, const std::string& name) {
  ScriptedInput script;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::optional<Change> typed = TextLine(line)) {
      script.Keep(*typed);
      continue;
    }
    // A '#' starts a comment, at the start of a line or after its fields.
    std::istringstream in(line.substr(0, line.find('#')));
    std::string first;
    if (!(in >> first)) continue;
    Change c;
    // The line's text is never logged: a script pointed at the wrong file would copy it there.
    if (const char* why = ParseLine(in, first, c)) {
      Log::Warning(name, ":", number, ": not an input line (", why, "), skipped");
      continue;
    }
    script.Keep(c);
  }
  // Sorted once: inserting each line in place is quadratic for a file out of frame order.
  // Stable, so the lines of one moment keep the file's order.
  std::stable_sort(script.changes_.begin(), script.changes_.end(),
                   [](const Change& a, const Change& b) { return a.frame < b.frame; });
  std::stable_sort(script.timed_.begin(), script.timed_.end(),
                   [](const Change& a, const Change& b) { return a.time < b.time; });
  return script;
}

std::optional<ScriptedInput> ScriptedInput::FromFile(const std::filesystem::path& path) {
  // Read whole before the run and capped: a device or a FIFO named here would otherwise hang the
  // start or fill the memory.
  std::string text, error;
  if (!ReadRegularFile(path, kMaxFileBytes, text, error)) {
    Log::Error("--input ", path.string(), " ", error);
    return std::nullopt;
  }
  return FromText(text, path.filename().string());
}

void ScriptedInput::Add(const Change& change) {
  if (change.time >= 0.0) {
    auto at = std::upper_bound(timed_.begin() + long(nextTimed_), timed_.end(), change.time,
                               [](double t, const Change& c) { return t < c.time; });
    timed_.insert(at, change);
    return;
  }
  auto at = std::upper_bound(changes_.begin() + long(next_), changes_.end(), change.frame,
                             [](long f, const Change& c) { return f < c.frame; });
  changes_.insert(at, change);
}

void ScriptedInput::Keep(const Change& change) { (change.time >= 0.0 ? timed_ : changes_).push_back(change); }

void ScriptedInput::Sample(long frame, InputState& state) { SampleAt(frame, -1.0, state); }

void ScriptedInput::SampleAt(long frame, double seconds, InputState& state) {
  state.BeginFrame();
  while (next_ < changes_.size() && changes_[next_].frame <= frame) Apply(changes_[next_++], state);
  // The clock sums frame times: a frame meant to begin on a time may fall a rounding short of it.
  while (nextTimed_ < timed_.size() && timed_[nextTimed_].time <= seconds + kTimeSlack) {
    state.changeAge = seconds - timed_[nextTimed_].time;
    Apply(timed_[nextTimed_++], state);
  }
}

void ScriptedInput::Apply(const Change& c, InputState& state) {
  switch (c.kind) {
    case Change::Kind::Down:
      state.pointerDown = state.pointerHeld = true;
      state.pointerPosition = {c.x, c.y};
      break;
    case Change::Kind::Up:
      state.pointerUp = true;
      state.pointerHeld = false;
      break;
    case Change::Kind::Move: state.pointerPosition = {c.x, c.y}; break;
    case Change::Kind::KeyDown: state.keysHeld[int(c.key)] = state.keysDown[int(c.key)] = true; break;
    case Change::Kind::KeyUp: state.keysHeld[int(c.key)] = false; break;
    case Change::Kind::Text: state.text += c.text; break;
    case Change::Kind::Drop: state.dropped.push_back(c.text); break;
  }
}

}  // namespace lb
