// Parsing and replaying the scripted input.
#include "backends/headless/ScriptedInput.h"

#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace lb {

namespace {
constexpr double kTimeSlack = 1e-6;
}  // namespace

bool ScriptedInput::ParseWhen(const std::string& word, Change& c) {
  try {
    std::size_t used = 0;
    if (!word.empty() && word[0] == '@') {
      const std::string number = word.substr(1);
      c.time = std::stod(number, &used);
      return used == number.size() && std::isfinite(c.time) && c.time >= 0.0;
    }
    c.frame = std::stol(word, &used);
    return used == word.size() && c.frame >= 0;
  } catch (const std::exception&) {
    return false;
  }
}

// "WHEN text WHAT": everything after the one space behind "text" is typed as it stands, '#'
// and spaces included, so a name with either can be scripted.
std::optional<ScriptedInput::Change> ScriptedInput::TextLine(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t frameEnd = line.find_first_of(" \t", at);
  if (frameEnd == std::string::npos) return std::nullopt;
  const std::string first = line.substr(at, frameEnd - at);
  const std::size_t verbAt = line.find_first_not_of(" \t", frameEnd);
  if (verbAt == std::string::npos || line.compare(verbAt, 4, "text") != 0) return std::nullopt;
  const std::size_t after = verbAt + 4;
  if (after < line.size() && line[after] != ' ') return std::nullopt;
  Change c;
  if (!ParseWhen(first, c)) return std::nullopt;
  c.kind = Change::Kind::Text;
  c.text = after < line.size() ? line.substr(after + 1) : std::string();
  return c;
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
    std::string verb;
    bool ok = ParseWhen(first, c) && bool(in >> verb);
    if (ok && (verb == "down" || verb == "move")) {
      c.kind = verb == "down" ? Change::Kind::Down : Change::Kind::Move;
      ok = bool(in >> c.x >> c.y);
    } else if (ok && verb == "up") {
      c.kind = Change::Kind::Up;
    } else if (ok && verb == "key") {
      std::string keyName, state;
      ok = (in >> keyName >> state) && ParseKey(keyName, c.key) && (state == "down" || state == "up");
      c.kind = state == "down" ? Change::Kind::KeyDown : Change::Kind::KeyUp;
    } else {
      ok = false;
    }
    std::string extra;
    if (ok && (in >> extra)) ok = false;
    if (!ok) {
      Log::Warning(name, ":", number, ": not an input line, skipped: ", line);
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
  std::ifstream in(path);
  if (!in) {
    Log::Error("cannot read the input script ", path.string());
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  return FromText(text.str(), path.filename().string());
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
  while (nextTimed_ < timed_.size() && timed_[nextTimed_].time <= seconds + kTimeSlack)
    Apply(timed_[nextTimed_++], state);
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
  }
}

}  // namespace lb
