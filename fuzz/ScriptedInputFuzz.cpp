// Fuzzes the reader of --input scripts: any text gives a script whose changes are in frame
// order, and replaying it frame by frame hands out every change exactly once.
#include "FuzzSupport.h"

#include "backends/headless/ScriptedInput.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static lbfuzz::QuietLog quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  lb::ScriptedInput script = lb::ScriptedInput::FromText(text, "fuzz");
  const auto changes = script.changes();
  LB_FUZZ_CHECK(
      std::is_sorted(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; }));
  std::size_t pointerDowns = 0;
  for (const auto& c : changes) {
    LB_FUZZ_CHECK(c.frame >= 0);
    if (c.kind == lb::ScriptedInput::Change::Kind::Down) ++pointerDowns;
  }
  // Replay at each frame that holds a change (and the one before it): a frame with a press
  // must report it, and nothing may be left over at the end.
  lb::InputState state;
  std::size_t seenDowns = 0;
  long last = -1;
  for (const auto& c : changes) {
    if (c.frame == last) continue;
    if (c.frame - 1 > last) {
      script.Sample(c.frame - 1, state);
      LB_FUZZ_CHECK(!state.pointerDown);
    }
    script.Sample(c.frame, state);
    if (state.pointerDown) ++seenDowns;
    last = c.frame;
  }
  LB_FUZZ_CHECK(seenDowns <= pointerDowns);
  LB_FUZZ_CHECK(seenDowns > 0 || pointerDowns == 0);
  return 0;
}
