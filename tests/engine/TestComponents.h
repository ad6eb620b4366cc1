// Small components that write what happens to them into a shared journal, for the engine tests.
#pragma once

#include "platform/GameObject.h"
#include "platform/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lbtest {

// Hands out one process-wide list that component callbacks append to, so a test can check the
// order in which the world called its objects. Recorder writes the entries as "name.Callback",
// WorldTest steps the world that triggers them, and Take cuts off the part written since the last
// look. The list outlives each test, which is why SetUp empties it.
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

/// Journals every callback, prefixed by its object's name.
class Recorder : public lb::Component {
  LB_COMPONENT(Recorder)
public:
  int value = 0;
  lb::Ref<lb::GameObject> other;
  lb::Ref<Recorder> peer;
  std::function<void(Recorder&)> onUpdate;
  std::function<void(Recorder&)> onStart;
  std::function<void(Recorder&)> onAwake;
  static void Fields(lb::FieldList<Recorder>& f) {
    f("value", &Recorder::value)("other", &Recorder::other)("peer", &Recorder::peer);
  }
  static void Methods(lb::MethodList<Recorder>& m) { m("Poke", &Recorder::Poke)("SetValue", &Recorder::SetValue); }
  void Poke() { Note("Poke"); }
  void SetValue(int v) { value = v; }

  void Note(const std::string& what) { Journal().push_back(gameObject()->name() + "." + what); }
  void Awake() override {
    Note("Awake");
    // The hook runs after the entry is written, so whatever it journals itself comes after
    // "Awake".
    if (onAwake) onAwake(*this);
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override {
    Note("Start");
    if (onStart) onStart(*this);
  }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { Note("LateUpdate"); }
  // Counted instead of journaled, so expected journals don't depend on how many fixed steps a
  // frame takes.
  int fixedUpdates = 0;
  void FixedUpdate() override { ++fixedUpdates; }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
};

/// A world at 30 fps frames with a test registry.
class WorldTest : public ::testing::Test {
protected:
  void SetUp() override {
    lb::ComponentRegistry::Global().Add<Recorder>();
    Journal().clear();
  }
  void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) world.RunFrame(input, 1.0 / 30.0);
  }
  std::vector<std::string> Take() {
    // Has to be a copy: a reference would be emptied by the clear below.
    auto j = Journal();
    Journal().clear();
    return j;
  }
  lb::World world;
  lb::InputState input;
};

}  // namespace lbtest
