// A song-list entry. A song may be chosen once its "Unlockedhangersong<id>" key holds 1; the
// entry's unlock button is the one place that writes it, when the player buys the song.
#include "audio/MusicItem.h"

#include "audio/BackgroundMusicBrisko.h"
#include "audio/SoundManager.h"
#include "economy/CoinManager.h"
#include "platform/Presentation.h"

#include <string>

namespace Marvolt {

using namespace lb;

namespace {
// Shows one built-in song as locked or open to choose, and handles the clicks that preview, choose
// or buy it. Whether it is unlocked is kept only in the stored preferences, under a key made from
// the song's id, and is read again each time it matters. UpdateInfo works out this entry's
// buttons, price, hint and label from that key, the coin count and the player's selection.
std::string UnlockKey(int id) { return "Unlockedhangersong" + std::to_string(id); }
}  // namespace

// Keeps the last text in label_, so a repeated one returns before the button's child is looked up.
void MusicItem::SetLabel(const char* text) {
  if (label_ == text) return;
  label_ = text;
  GameObject* button = SelectButton.Get();
  if (!button || button->transform()->childCount() == 0) return;
  if (Text* t = button->transform()->GetChild(0)->gameObject()->GetComponent<Text>()) t->text = label_;
}

bool MusicItem::IsUnlocked() { return Prefs().GetInt(UnlockKey(musicID), 0) == 1; }

void MusicItem::UpdateInfo() {
  const bool unlocked = IsUnlocked();
  GameObject* select = SelectButton.Get();
  if (select) select->SetActive(unlocked);
  if (GameObject* unlock = UnlockButton.Get()) {
    unlock->SetActive(!unlocked);
    if (Transform* p = unlock->transform()->Find("Price"))
      if (Text* t = p->gameObject()->GetComponent<Text>()) t->text = std::to_string(price);
  }
  if (GameObject* hint = notEnoughCoins.Get()) {
    const CoinManager* coins = CoinManager::Instance();
    // A missing coin manager counts as too few coins. At a price of 100 the hint shows with 99
    // coins and hides with 100, the same bound OnClickUnlock buys at.
    hint->SetActive(!unlocked && (!coins || coins->Coins() < price));
  }
  if (!unlocked) return;
  // The player's selection, which may differ from the stored one when that is not in the list.
  const BackgroundMusicBrisko* player = BackgroundMusicBrisko::instance();
  // While an imported song is chosen this is -1, which is no index of the list, so the entry reads
  // CHOOSE.
  const int selected = player ? (player->ChosenFile().empty() ? player->SelectedMusicID : -1)
                              : Prefs().GetInt("Selectedsong", 0);
  SetLabel(selected == musicID ? "SELECTED" : "CHOOSE");
}

void MusicItem::OnClickPreview() {
  if (BackgroundMusicBrisko* player = BackgroundMusicBrisko::instance()) player->PreviewMusic(musicID);
}

void MusicItem::OnClickChoose() {
  BackgroundMusicBrisko* player = BackgroundMusicBrisko::instance();
  // SelectedMusicID can still hold this song while a chosen imported one waits to be played, so
  // the click is ignored only when no imported file is chosen.
  if (!player || (musicID == player->SelectedMusicID && player->ChosenFile().empty())) return;
  player->ForgetImported();
  Prefs().SetInt("Selectedsong", musicID);
  UpdateInfo();
  player->SelectMusic(musicID);
}

void MusicItem::OnClickUnlock() {
  // An unlocked song returns here, so a second click cannot charge for it again.
  if (IsUnlocked()) return;
  CoinManager* coins = CoinManager::Instance();
  const bool bought = coins && coins->Coins() >= price;
  // Sent before the refusal below, so a failed purchase is reported with bought false.
  EmitEvent("ui", {{"op", "UnlockSong"}, {"song", musicID}, {"price", price}, {"bought", bought}});
  if (!bought) return;
  coins->RemoveCoins(price);
  Prefs().SetInt(UnlockKey(musicID), 1);
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(sound->unlock);
  UpdateInfo();
}

}  // namespace Marvolt
