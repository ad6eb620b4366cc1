// A sound button of the menu layer that does nothing: its image and active-state object are
// set in the scene, but its first frame, its update and its click are empty.
#pragma once

#include "platform/Presentation.h"
#include "platform/World.h"

namespace Marvolt {

class SoundToggleButton : public lb::Component {
  LB_COMPONENT(SoundToggleButton)
public:
  lb::Ref<lb::Image> BackImg;
  lb::Ref<lb::GameObject> ActiveSprite;
  static void Fields(lb::FieldList<SoundToggleButton>& f) {
    f("BackImg", &SoundToggleButton::BackImg)("ActiveSprite", &SoundToggleButton::ActiveSprite);
  }
  static void Methods(lb::MethodList<SoundToggleButton>& m) { m("OnClickSound", &SoundToggleButton::OnClickSound); }
  void OnClickSound() {}
};

}  // namespace Marvolt
