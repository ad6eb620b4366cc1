// A song-list entry. The unlock flag is only read here: a song may be chosen once its
// "Unlockedhangersong<id>" key holds 1.
#include "audio/MusicItem.h"

#include "audio/BackgroundMusicBrisko.h"
#include "platform/Presentation.h"

#include <string>

namespace Marvolt {

using namespace lb;

void MusicItem::SetLabel(const char* text) {
  if (label_ == text) return;
  label_ = text;
  GameObject* button = SelectButton.Get();
  if (!button || button->transform()->childCount() == 0) return;
  if (Text* t = button->transform()->GetChild(0)->gameObject()->GetComponent<Text>()) t->text = label_;
}

void MusicItem::UpdateInfo() {
  const bool unlocked = Prefs().GetInt("Unlockedhangersong" + std::to_string(musicID), 0) == 1;
  if (GameObject* unlock = UnlockButton.Get()) unlock->SetActive(false);
  GameObject* select = SelectButton.Get();
  if (!unlocked) {
    // Such a song can be previewed but not chosen.
    if (select) select->SetActive(false);
    return;
  }
  if (select) select->SetActive(true);
  SetLabel(Prefs().GetInt("Selectedsong", 0) == musicID ? "Selected" : "Choose");
}

void MusicItem::OnClickPreview() {
  if (BackgroundMusicBrisko* player = BackgroundMusicBrisko::instance()) player->PreviewMusic(musicID);
}

void MusicItem::OnClickChoose() {
  BackgroundMusicBrisko* player = BackgroundMusicBrisko::instance();
  if (!player || musicID == player->SelectedMusicID) return;
  Prefs().SetInt("Selectedsong", musicID);
  UpdateInfo();
  player->SelectMusic(musicID);
}

}  // namespace Marvolt
