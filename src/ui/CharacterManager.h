// The roster of playable characters (their templates, in order) and the index of the chosen
// one, kept in the preferences store. The first list created stays for the whole game.
#pragma once

#include "platform/World.h"

#include <vector>

namespace Marvolt {

class CharacterManager : public lb::Component {
  LB_COMPONENT(CharacterManager)
public:
  /// The live roster, or nullptr before one exists.
  static CharacterManager* Instance() { return instance_.Get(); }
  /// Preferences key of the selected index.
  static constexpr const char* CURRENT_CHARACTER_KEY = "KORVA_CURRENT_CHARACTER";

  /// Character templates in roster order; each carries a Character.
  std::vector<lb::Ref<lb::GameObject>> characters;
  static void Fields(lb::FieldList<CharacterManager>& f) { f("characters", &CharacterManager::characters); }

  /// The stored index (0 when nothing is stored), held inside the roster (0 when it is empty).
  int CurrentCharacterIndex() const;
  /// Stores the chosen index and saves the store at once.
  void SetCurrentCharacterIndex(int index);

  void Awake() override;
  void OnDestroy() override;

private:
  static lb::Ref<CharacterManager> instance_;
};

}  // namespace Marvolt
