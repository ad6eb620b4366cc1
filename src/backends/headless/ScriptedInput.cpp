// Parsing and replaying the scripted input.
#include "backends/headless/ScriptedInput.h"

#include "platform/Log.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace lb {

ScriptedInput ScriptedInput::FromText(const std::string& text, const std::string& name) {
  ScriptedInput script;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // A '#' starts a comment, at the start of a line or after its fields.
    std::istringstream in(line.substr(0, line.find('#')));
    std::string first;
    if (!(in >> first)) continue;
    Change c;
    std::string verb;
    bool ok = true;
    try {
      std::size_t used = 0;
      c.frame = std::stol(first, &used);
      ok = used == first.size() && c.frame >= 0;
    } catch (const std::exception&) {
      ok = false;
    }
    ok = ok && bool(in >> verb);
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
    script.changes_.push_back(c);
  }
  // Sorted once: inserting each line in place is quadratic for a file out of frame order.
  // Stable, so the lines of one frame keep the file's order.
  std::stable_sort(script.changes_.begin(), script.changes_.end(),
                   [](const Change& a, const Change& b) { return a.frame < b.frame; });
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
  auto at = std::upper_bound(changes_.begin() + long(next_), changes_.end(), change.frame,
                             [](long f, const Change& c) { return f < c.frame; });
  changes_.insert(at, change);
}

void ScriptedInput::Sample(long frame, InputState& state) {
  state.BeginFrame();
  while (next_ < changes_.size() && changes_[next_].frame <= frame) {
    const Change& c = changes_[next_++];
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
      case Change::Kind::KeyDown:
        state.keysHeld[int(c.key)] = state.keysDown[int(c.key)] = true;
        break;
      case Change::Kind::KeyUp: state.keysHeld[int(c.key)] = false; break;
    }
  }
}

}  // namespace lb
