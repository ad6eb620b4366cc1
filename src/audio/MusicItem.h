// One entry of the song list: shows whether its song may be chosen and whether it is the
// selected one, and passes preview and choose presses to the song player.
#pragma once

#include "platform/World.h"

#include <string>

namespace Marvolt {

class MusicItem : public lb::Component {
  LB_COMPONENT(MusicItem)
public:
  /// Id of the entry's song (index into the song player's clips).
  int musicID = 0;
  /// The choose button; its first child holds the label text.
  lb::Ref<lb::GameObject> SelectButton;
  /// Kept hidden by the entry.
  lb::Ref<lb::GameObject> UnlockButton;
  static void Fields(lb::FieldList<MusicItem>& f) {
    f("musicID", &MusicItem::musicID)("SelectButton", &MusicItem::SelectButton)("UnlockButton", &MusicItem::UnlockButton);
  }
  static void Methods(lb::MethodList<MusicItem>& m) {
    m("OnClickPreview", &MusicItem::OnClickPreview)("OnClickChoose", &MusicItem::OnClickChoose);
  }

  void UpdateInfo();
  void OnClickPreview();
  void OnClickChoose();
  /// The choose button's label as last set ("Selected", "Choose"; empty before the first update).
  const std::string& label() const { return label_; }

  void Update() override { UpdateInfo(); }

private:
  void SetLabel(const char* text);
  std::string label_;
};

}  // namespace Marvolt
