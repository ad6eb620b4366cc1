// The imported songs' rows of the song list and their page.
#include "audio/ImportedSongItem.h"

#include "audio/BackgroundMusicBrisko.h"
#include "audio/SongLibrary.h"

namespace Marvolt {

using namespace lb;

// Shows the library's songs one page at a time by reading the library anew every frame. The list
// holds only the page number; each row asks it which library index its slot shows, then fills its
// labels and buttons from that song. A click looks the index up again in the same way and passes
// it to the song player or the library. Nothing is told to redraw, so a change shows when the rows
// next update.
void ImportedSongList::Awake() {
  // The list is read again each time it opens: new files in the music folder, files gone.
  if (SongLibrary* library = CurrentSongLibrary()) library->Scan();
}

std::optional<std::size_t> ImportedSongList::SongAt(int slot) const {
  const SongLibrary* library = CurrentSongLibrary();
  if (!library || slot < 0 || slot >= rows) return std::nullopt;
  const std::vector<std::size_t> listed = library->Listed();
  // With 3 rows, slot 2 of page 1 is place 1 * 3 + 2 = 5 of the listing. What is returned is the
  // value stored there, an index into Songs(), which is what the player and Remove take.
  const std::size_t at = std::size_t(page_) * std::size_t(rows) + std::size_t(slot);
  if (at >= listed.size()) return std::nullopt;
  return listed[at];
}

void ImportedSongList::OnClickMore() {
  const SongLibrary* library = CurrentSongLibrary();
  const int count = library ? int(library->Listed().size()) : 0;
  // With 3 rows and 7 songs the pages run 0, 1, 2 and back to 0, since 3 * 3 is not below 7.
  // Without rows the page stays 0.
  page_ = rows > 0 && (page_ + 1) * rows < count ? page_ + 1 : 0;
  EmitEvent("ui", {{"op", "MoreSongs"}, {"page", page_}});
}

void ImportedSongList::Update() {
  const SongLibrary* library = CurrentSongLibrary();
  const int count = library ? int(library->Listed().size()) : 0;
  // A removal can leave the page past the end; it falls back to the last one.
  while (page_ > 0 && page_ * rows >= count) --page_;
  if (GameObject* more = moreButton.Get()) more->SetActive(count > rows);
  if (GameObject* hint = emptyHint.Get()) hint->SetActive(count == 0);
}

void ImportedSongItem::SetText(Text* label, const std::string& text) {
  // Show runs every frame, so a label is written only when its text differs.
  if (label && label->text != text) label->text = text;
}

void ImportedSongItem::Show(const LibrarySong& song) {
  SetText(title.Get(), song.artist.empty() ? song.title : song.artist + " - " + song.title);
  SetText(status.Get(), SongRowStatus(song));
  // The best score is keyed by the song's hash, as KeepSongBest stores it, so a song without a
  // hash has none to look up.
  const int score = song.hash.empty() ? 0 : Prefs().GetInt(BestKey(song.hash), 0);
  SetText(best.Get(), score > 0 ? "BEST " + std::to_string(score) : std::string());
  if (GameObject* preview = previewButton.Get()) preview->SetActive(song.Playable());
  GameObject* choose = chooseButton.Get();
  if (!choose) return;
  choose->SetActive(song.Playable());
  const BackgroundMusicBrisko* player = BackgroundMusicBrisko::instance();
  // Compares the path string that SelectImported records, so a song can read SELECTED before it
  // has started playing.
  const bool chosen = player && player->ChosenFile() == song.path.string();
  if (choose->transform()->childCount() > 0)
    SetText(choose->transform()->GetChild(0)->gameObject()->GetComponent<Text>(), chosen ? "SELECTED" : "CHOOSE");
}

void ImportedSongItem::Update() {
  const std::optional<std::size_t> index = Song();
  const SongLibrary* library = CurrentSongLibrary();
  if (GameObject* b = body.Get()) b->SetActive(index.has_value());
  if (index && library) Show(library->Songs()[*index]);
}

void ImportedSongItem::OnClickPreview() {
  const std::optional<std::size_t> index = Song();
  EmitEvent("ui", {{"op", "PreviewImportedSong"}, {"slot", slot}});
  if (BackgroundMusicBrisko* player = BackgroundMusicBrisko::instance(); player && index)
    player->PreviewImported(*index);
}

void ImportedSongItem::OnClickChoose() {
  const std::optional<std::size_t> index = Song();
  EmitEvent("ui", {{"op", "ChooseImportedSong"}, {"slot", slot}});
  if (BackgroundMusicBrisko* player = BackgroundMusicBrisko::instance(); player && index)
    player->SelectImported(*index);
}

void ImportedSongItem::OnClickRemove() {
  const std::optional<std::size_t> index = Song();
  SongLibrary* library = CurrentSongLibrary();
  // Sent before the checks, so a click on an empty slot is reported too.
  EmitEvent("ui", {{"op", "RemoveImportedSong"}, {"slot", slot}});
  if (!library || !index) return;
  BackgroundMusicBrisko* player = BackgroundMusicBrisko::instance();
  // The built-in song chosen before takes over from a removed song that was chosen.
  if (player && player->ChosenFile() == library->Songs()[*index].path.string()) {
    player->ForgetImported();
    player->SelectMusic(Prefs().GetInt("Selectedsong", 0));
  }
  // Comes last because the check above still reads the song through this index.
  library->Remove(*index);
}

}  // namespace Marvolt
