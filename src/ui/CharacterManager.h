// The list of playable characters (their templates) and the index of the chosen one, kept in
// the preferences store.
#pragma once

#include "platform/World.h"

#include <vector>

namespace Marvolt {

class CharacterManager : public lb::Component {
  LB_COMPONENT(CharacterManager)
public:
  static CharacterManager* Instance() { return instance_.Get(); }
  std::vector<lb::Ref<lb::GameObject>> characters;
  static void Fields(lb::FieldList<CharacterManager>& f) { f("characters", &CharacterManager::characters); }

  int CurrentCharacterIndex() const { return Prefs().GetInt(CURRENT_CHARACTER, 0); }
  /// Stores the chosen character and saves the store at once.
  void SetCurrentCharacterIndex(int index) {
    Prefs().SetInt(CURRENT_CHARACTER, index);
    Prefs().Save();
  }

  void Awake() override {
    // The first list stays for the whole game; a later copy removes its own object.
    if (instance_ && instance_.Get() != this) {
      DestroyImmediate(gameObject());
      return;
    }
    instance_ = this;
    DontDestroyOnLoad(gameObject());
  }
  void OnDestroy() override {
    if (instance_.Get() == this) instance_ = nullptr;
  }

private:
  static constexpr const char* CURRENT_CHARACTER = "KORVA_CURRENT_CHARACTER";
  static inline lb::Ref<CharacterManager> instance_;
};

}  // namespace Marvolt
