// The player's own songs in the song list: a page of rows under the built-in songs, each with
// the song's title, what its analysis is at ("ANALYSING 42 %", its length and tempo, "CANNOT
// PLAY THIS FILE", "MISSING"), its best score, and buttons to preview, choose and remove it.
// Imported songs cost nothing: they are the player's own.
#pragma once

#include "platform/Presentation.h"
#include "platform/World.h"

#include <optional>
#include <string>

namespace Marvolt {

struct LibrarySong;

/// The page of imported songs shown, its MORE button and the line shown when there are none.
class ImportedSongList : public lb::Component {
  LB_COMPONENT(ImportedSongList)
public:
  /// Rows on one page.
  int rows = 3;
  lb::Ref<lb::GameObject> moreButton;
  lb::Ref<lb::GameObject> emptyHint;
  static void Fields(lb::FieldList<ImportedSongList>& f) {
    f("rows", &ImportedSongList::rows)("moreButton", &ImportedSongList::moreButton)("emptyHint",
                                                                                    &ImportedSongList::emptyHint);
  }
  static void Methods(lb::MethodList<ImportedSongList>& m) { m("OnClickMore", &ImportedSongList::OnClickMore); }

  /// The next page, after the last the first.
  void OnClickMore();
  int page() const { return page_; }
  /// The library index of the song in `slot` of the page shown; nothing when the slot is empty.
  std::optional<std::size_t> SongAt(int slot) const;

  void Awake() override;
  void Update() override;

private:
  int page_ = 0;
};

class ImportedSongItem : public lb::Component {
  LB_COMPONENT(ImportedSongItem)
public:
  /// The row's place on the page, from 0.
  int slot = 0;
  lb::Ref<ImportedSongList> list;
  /// Holds everything the row shows; hidden while the slot is empty.
  lb::Ref<lb::GameObject> body;
  lb::Ref<lb::Text> title;
  lb::Ref<lb::Text> status;
  lb::Ref<lb::Text> best;
  /// The choose button (shown once the song can play); its first child holds the label text.
  lb::Ref<lb::GameObject> chooseButton;
  /// The preview button, shown while the song can play.
  lb::Ref<lb::GameObject> previewButton;
  static void Fields(lb::FieldList<ImportedSongItem>& f) {
    f("slot", &ImportedSongItem::slot)("list", &ImportedSongItem::list)("body", &ImportedSongItem::body)(
        "title", &ImportedSongItem::title)("status", &ImportedSongItem::status)("best", &ImportedSongItem::best)(
        "chooseButton", &ImportedSongItem::chooseButton)("previewButton", &ImportedSongItem::previewButton);
  }
  static void Methods(lb::MethodList<ImportedSongItem>& m) {
    m("OnClickPreview", &ImportedSongItem::OnClickPreview)("OnClickChoose", &ImportedSongItem::OnClickChoose)(
        "OnClickRemove", &ImportedSongItem::OnClickRemove);
  }

  void OnClickPreview();
  void OnClickChoose();
  /// Takes the song off the list (its file and best score are left alone).
  void OnClickRemove();

  void Update() override;

private:
  std::optional<std::size_t> Song() const { return list ? list->SongAt(slot) : std::nullopt; }
  void Show(const LibrarySong& song);
  static void SetText(lb::Text* label, const std::string& text);
};

}  // namespace Marvolt
