// The character carousel. This first version holds the play path: a tap with an unlocked
// character selects it and starts the run. Dragging, snapping and buying arrive later.
#pragma once

#include "platform/World.h"

namespace Marvolt {

class CharacterScroller : public lb::Component {
  LB_COMPONENT(CharacterScroller)
public:
  static CharacterScroller* Instance() { return instance_.Get(); }
  /// The current press has dragged the carousel.
  bool hasMoved = false;
  /// A copy of the chosen character made when a run starts.
  lb::Ref<lb::GameObject> playerTemp;
  /// Hint that a tap plays; active when the current character is unlocked.
  lb::Ref<lb::GameObject> tapToPlayText;
  /// Index of the character in the carousel's centre.
  int currentIndex = 0;
  static void Fields(lb::FieldList<CharacterScroller>& f) {
    f("tapToPlayText", &CharacterScroller::tapToPlayText)("currentIndex", &CharacterScroller::currentIndex);
  }
  static void Methods(lb::MethodList<CharacterScroller>& m) {
    m("StartGameOrUnlockCharacter", &CharacterScroller::StartGameOrUnlockCharacter)(
        "SelectCharacter", &CharacterScroller::SelectCharacter);
  }

  void StartGameOrUnlockCharacter();
  void SelectCharacter();

  void Awake() override;
  void OnDestroy() override;

private:
  static inline lb::Ref<CharacterScroller> instance_;
};

}  // namespace Marvolt
