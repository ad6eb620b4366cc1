// One entry of the song list: shows whether its song may be chosen and whether it is the
// selected one, passes preview and choose presses to the song player, and sells a locked song
// for coins: its unlock button shows a lock and the price, and buying writes the song's flag.
#pragma once

#include "platform/World.h"

#include <string>

namespace Marvolt {

class MusicItem : public lb::Component {
  LB_COMPONENT(MusicItem)
public:
  /// Id of the entry's song (index into the song player's clips).
  int musicID = 0;
  /// Coins that unlock the song.
  int price = 250;
  /// The choose button; its first child holds the label text.
  lb::Ref<lb::GameObject> SelectButton;
  /// Shown while the song is locked; a child named "Price" holds the price text.
  lb::Ref<lb::GameObject> UnlockButton;
  /// Shown while the song is locked and the balance is below its price.
  lb::Ref<lb::GameObject> notEnoughCoins;
  static void Fields(lb::FieldList<MusicItem>& f) {
    f("musicID", &MusicItem::musicID)("price", &MusicItem::price)("SelectButton", &MusicItem::SelectButton)(
        "UnlockButton", &MusicItem::UnlockButton)("notEnoughCoins", &MusicItem::notEnoughCoins);
  }
  static void Methods(lb::MethodList<MusicItem>& m) {
    m("OnClickPreview", &MusicItem::OnClickPreview)("OnClickChoose", &MusicItem::OnClickChoose)(
        "OnClickUnlock", &MusicItem::OnClickUnlock);
  }

  void UpdateInfo();
  void OnClickPreview();
  void OnClickChoose();
  /// Buys a locked song when the balance covers its price; otherwise nothing changes.
  void OnClickUnlock();
  bool IsUnlocked();
  /// The choose button's label as last set ("SELECTED", "CHOOSE"; empty before the first update).
  const std::string& label() const { return label_; }

  void Update() override { UpdateInfo(); }

private:
  void SetLabel(const char* text);
  std::string label_;
};

}  // namespace Marvolt
