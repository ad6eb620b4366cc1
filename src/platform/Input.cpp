// Key names shared by the scripted input and the window backend.
#include "platform/Input.h"

namespace lb {

namespace {
constexpr const char* kKeyNames[] = {"space", "escape", "enter", "left",  "right",     "up",        "down", "f11",
                                     "pad_a", "pad_b",  "pad_x", "pad_y", "pad_start", "backspace", "tab"};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == std::size_t(Key::Count));
}  // namespace

const char* KeyName(Key key) { return kKeyNames[int(key)]; }

bool ParseKey(std::string_view name, Key& out) {
  for (int i = 0; i < int(Key::Count); ++i) {
    if (name == kKeyNames[i]) {
      out = Key(i);
      return true;
    }
  }
  return false;
}

}  // namespace lb
