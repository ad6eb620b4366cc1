// The player's own songs, played through: a song found in the music folder, a file dropped on
// the window and a bad file, each seen on its row of the song list; a chosen song plays, the run
// is laid on its bars and its best is kept for it alone; a removed song stays off the list and a
// song gone from disk is shown as missing with its best kept. Headless and in the window.
#include "Playthrough.h"

#include "support/SongFixtures.h"
#include "audio/SongLibrary.h"
#include "audio/SoundManager.h"
#include "course/BeatCourse.h"
#include "course/PlaneManager.h"
#include "course/PlaneScript.h"
#include "course/PlayerController.h"
#include "game/GameManager.h"
#include "platform/AudioSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace lbtest::importedsongs {
namespace {

namespace fs = std::filesystem;
// Both prefixes end in a slash, so element names are appended directly. Built-in songs sit right
// under the panel as Song0 and so on; the player's own are under Mine as Row0, Row1.
const std::string kPanel = "Popups/PopupSongs/Panel/";
const std::string kMine = kPanel + "Mine/";

/// A click track of `bpm` in 4/4 whose first bar starts at `offset`, as a WAV file.
fs::path MakeSong(const fs::path& path, double bpm, double offset = 0.25, double seconds = 40.0) {
  const int rate = 22050;
  const std::vector<double> beats = lb::test::BeatGrid(bpm, bpm, seconds, offset);
  // The target folders need not exist beforehand, so callers can pass nested paths in a fresh
  // temporary folder.
  fs::create_directories(path.parent_path());
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value. A failed write is recorded and the path is still returned.
  EXPECT_TRUE(lb::test::EncodeSong(path, lb::test::ClickTrack(beats, 4, rate, seconds), rate, 1));
  return path;
}

// Name of the clip on the music source, or an empty string when the manager, the source or the
// clip is absent, so a comparison fails instead of dereferencing null.
std::string MusicClipName() {
  const Marvolt::SoundManager* sound = Marvolt::SoundManager::Instance();
  lb::AudioSource* music = sound ? sound->bgmSource.Get() : nullptr;
  lb::AudioClipPtr clip = music ? music->Clip() : nullptr;
  return clip ? clip->Name() : std::string();
}

// A fatal failure here leaves only this helper: the wait is skipped, but the calling flow goes on
// to its next line.
void TapAndSettle(Playthrough& p, const std::string& path) {
  ASSERT_TRUE(p.Tap(path));
  p.Seconds(0.7);
}

/// Every segment ahead of the runner is reached on one of the playing song's bar starts.
void ExpectSegmentsOnBars(const Marvolt::SongGrid& grid) {
  const Marvolt::BeatCourse* course = Marvolt::BeatCourse::Instance();
  const Marvolt::PlaneManager* planes = Marvolt::PlaneManager::Instance();
  const Marvolt::GameManager* gm = Marvolt::GameManager::Instance();
  ASSERT_TRUE(course && planes && gm && gm->playerController);
  const float playerZ = gm->playerController->transform()->position().z;
  int checked = 0;
  for (int i = 0; i < planes->transform()->childCount(); ++i) {
    const lb::GameObject* seg = planes->transform()->GetChild(i)->gameObject();
    const float z = seg->transform()->position().z;
    // Children without a PlaneScript are not segments, and those behind the runner or less than 10
    // units ahead are left out.
    if (!seg->GetComponent<Marvolt::PlaneScript>() || z < playerZ + 10.0f) continue;
    const double t = course->ArrivalTime(z);
    ASSERT_GE(t, 0.0);
    // Distance to the nearest bar start, before or after. At 100 bpm a 4/4 bar lasts 2.4 s: an
    // arrival 2.35 s after a downbeat is 0.05 s early for the next and passes, while one a whole
    // beat late (0.6 s) fails.
    const double since = grid.SinceDownbeat(t);
    const double off = std::min(since, grid.BarSecondsAt(t) - since);
    EXPECT_LT(off, 0.15) << "a segment at z " << z << " is reached " << off << " s off the song's bars (at " << t
                         << " s, bar " << grid.BarSecondsAt(t) << " s, grid " << grid.bpm << " bpm, "
                         << grid.bars.size() << " bars)";
    ++checked;
  }
  // Without this, a road with no segment ahead would pass with nothing compared.
  EXPECT_GT(checked, 0);
}

// The name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores. The function gets a game already launched and the path of a music folder that does
// not exist yet.
struct Flow {
  const char* name;
  std::function<void(Playthrough&, const fs::path& music)> play;
};

// The table is built once, on the first call, and cases refer to its rows by index.
const std::vector<Flow>& FlowTable() {
  static const std::vector<Flow> flows = {
      {"AFolderSongIsListedChosenLaidOnItsBarsAndKeepsItsOwnBest",
       [](Playthrough& p, const fs::path& music) {
         MakeSong(music / "Album" / "Disc 1" / "Walking Tempo.wav", 100.0);
         // The game was already running when the file was written; the relaunch makes it look
         // through the folder again.
         p.Relaunch();
         ASSERT_TRUE(p.WaitForSongs());
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         EXPECT_EQ(p.TextOf(kMine + "Row0/Body/Title"), "Walking Tempo");
         EXPECT_NE(p.TextOf(kMine + "Row0/Body/Status").find("BPM"), std::string::npos)
             << p.TextOf(kMine + "Row0/Body/Status");
         EXPECT_FALSE(p.Shown(kMine + "Row1/Body"));
         TapAndSettle(p, kMine + "Row0/Body/Choose");
         EXPECT_EQ(p.TextOf(kMine + "Row0/Body/Choose/Label"), "SELECTED");
         EXPECT_EQ(p.TextOf(kPanel + "Song0/Choose/Label"), "CHOOSE");
         // A copy, so the hash and clip name stay usable through the run that follows.
         const Marvolt::LibrarySong song = p.songs().Songs().at(0);
         EXPECT_EQ(MusicClipName(), song.ClipName());
         TapAndSettle(p, kPanel + "CloseBtn");
         ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
         p.Seconds(6.0);
         const Marvolt::SongGrid* grid = Marvolt::BeatCourse::Instance()->PlayingSong();
         ASSERT_TRUE(grid);
         EXPECT_EQ(grid->name, song.ClipName());
         EXPECT_FALSE(grid->bars.empty());
         ExpectSegmentsOnBars(*grid);
         ASSERT_TRUE(p.WaitUntil([&] { return p.State() == "GameOver"; }, 240)) << "the run never ended";
         // The state changes before the panel's buttons need be visible, so the restart button
         // gets a short wait of its own.
         ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RestartBtn"); }, 2));
         const int score = std::stoi(p.TextOf("Canvas/GameOverPanel/GameOverScore"));
         // The fallback of -1 keeps an unsaved best apart from a real score of 0.
         EXPECT_EQ(p.prefs().GetInt(Marvolt::BestKey(song.hash), -1), score);
         EXPECT_GE(p.prefs().GetInt("HIGHSCORE", 0), score);
         EXPECT_TRUE(p.Shown("Canvas/GameOverPanel/GameOverSongBest"));
         EXPECT_EQ(p.TextOf("Canvas/GameOverPanel/GameOverSongBest"), "SONG BEST " + std::to_string(score));
         // Its row shows the best; a built-in song's run leaves it alone.
         ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
         p.Seconds(1.0);
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         // A run may score 0, and what the row shows then is not checked.
         if (score > 0) {
           EXPECT_EQ(p.TextOf(kMine + "Row0/Body/Best"), "BEST " + std::to_string(score));
         }
         TapAndSettle(p, kPanel + "Song0/Choose");
         EXPECT_EQ(p.TextOf(kMine + "Row0/Body/Choose/Label"), "CHOOSE");
         EXPECT_EQ(MusicClipName(), "neon-run");
       }},
      {"AFileDroppedOnTheWindowIsImportedAndPlays",
       [](Playthrough& p, const fs::path& music) {
         // Placed beside the music folder, not in it, so only the drop can bring the song into the
         // list.
         const fs::path file = MakeSong(music.parent_path() / "elsewhere" / "Dropped.wav", 140.0, 0.1, 30.0);
         // Nothing is tapped after this: the dropped song has to become the chosen music by
         // itself.
         p.Drop(file.string());
         ASSERT_TRUE(p.WaitForSongs());
         p.Frames(2);
         ASSERT_EQ(p.songs().Listed().size(), 1u);
         const Marvolt::LibrarySong song = p.songs().Songs().at(0);
         EXPECT_EQ(song.state, Marvolt::SongState::Ready);
         EXPECT_EQ(MusicClipName(), song.ClipName());
         EXPECT_TRUE(fs::exists(p.dir() / "analysis" / (song.hash + ".json")));
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         EXPECT_EQ(p.TextOf(kMine + "Row0/Body/Title"), "Dropped");
         EXPECT_EQ(p.TextOf(kMine + "Row0/Body/Choose/Label"), "SELECTED");
         // Nothing was copied: the library keeps the file where it is.
         EXPECT_FALSE(fs::exists(music / "Dropped.wav"));
         // The choice holds across a relaunch.
         p.Relaunch();
         ASSERT_TRUE(p.WaitForSongs());
         p.Frames(2);
         EXPECT_EQ(MusicClipName(), song.ClipName());
       }},
      {"ABadFileSaysSoOnItsRowAndTheOthersPlay",
       [](Playthrough& p, const fs::path& music) {
         // An output stream does not create folders, and no song has been made yet to create this
         // one.
         fs::create_directories(music);
         // Plain text under an audio extension. The temporary stream closes at the end of the
         // statement, so the file is complete before the relaunch.
         std::ofstream(music / "a lyrics.mp3") << "these are the words, not the song\n";
         MakeSong(music / "b good.wav", 120.0, 0.2, 20.0);
         p.Relaunch();
         ASSERT_TRUE(p.WaitForSongs());
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         EXPECT_EQ(p.TextOf(kMine + "Row0/Body/Status"), "CANNOT PLAY THIS FILE");
         EXPECT_FALSE(p.Shown(kMine + "Row0/Body/Choose"));
         EXPECT_FALSE(p.Shown(kMine + "Row0/Body/Preview"));
         EXPECT_NE(p.TextOf(kMine + "Row1/Body/Status").find("BPM"), std::string::npos);
         const std::size_t mark = p.EventCount();
         TapAndSettle(p, kMine + "Row1/Body/Preview");
         // Preview and choice are checked apart: the music changes here while the row's button
         // must still read CHOOSE.
         EXPECT_EQ(MusicClipName(), p.songs().Songs().at(1).ClipName()) << "the preview plays the song";
         EXPECT_GT(p.EventCount(), mark);
         EXPECT_EQ(p.TextOf(kMine + "Row1/Body/Choose/Label"), "CHOOSE") << "a preview chose the song";
         TapAndSettle(p, kMine + "Row1/Body/Choose");
         EXPECT_EQ(MusicClipName(), p.songs().Songs().at(1).ClipName());
       }},
      {"ARemovedSongStaysOffAndAMissingOneKeepsItsBest",
       [](Playthrough& p, const fs::path& music) {
         MakeSong(music / "one.wav", 110.0, 0.2, 15.0);
         const fs::path two = MakeSong(music / "two.wav", 125.0, 0.2, 15.0);
         p.Relaunch();
         ASSERT_TRUE(p.WaitForSongs());
         // Taken as a string of its own, since the list shrinks and is loaded again before the
         // best is looked for.
         const std::string twoHash = p.songs().Songs().at(1).hash;
         // The best is stored directly instead of being played for; 321 must come back on the row
         // after the file is gone.
         p.prefs().SetInt(Marvolt::BestKey(twoHash), 321);
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         TapAndSettle(p, kMine + "Row0/Body/Remove");
         // Removing the first row moves the second song up into its place.
         EXPECT_EQ(p.TextOf(kMine + "Row0/Body/Title"), "two");
         EXPECT_FALSE(p.Shown(kMine + "Row1/Body"));
         EXPECT_TRUE(fs::exists(music / "one.wav")) << "removing a song deleted its file";
         fs::remove(two);
         TapAndSettle(p, kPanel + "CloseBtn");
         p.Relaunch();
         ASSERT_TRUE(p.WaitForSongs());
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         EXPECT_EQ(p.TextOf(kMine + "Row0/Body/Title"), "two");
         EXPECT_EQ(p.TextOf(kMine + "Row0/Body/Status"), "MISSING");
         EXPECT_EQ(p.TextOf(kMine + "Row0/Body/Best"), "BEST 321");
         EXPECT_FALSE(p.Shown(kMine + "Row0/Body/Choose"));
         // The removed song's file is still in the folder, so an empty second row shows that the
         // relaunch did not list it again.
         EXPECT_FALSE(p.Shown(kMine + "Row1/Body"));
       }},
  };
  return flows;
}

struct Case {
  std::size_t flow;
  bool window;
};

class ImportedSongs : public ::testing::TestWithParam<Case> {};

// The temporary folder is declared before the game and so is destroyed after it. The folder
// setting goes in before launch, and a case whose playthrough is not ready is skipped with the
// reason given.
TEST_P(ImportedSongs, Play) {
  const Flow& flow = FlowTable()[GetParam().flow];
  lb::test::TempDir music;
  PlayOptions o;
  o.window = GetParam().window;
  o.settings["music"]["folder"] = (music / "Music").string();
  Playthrough p(o);
  std::string why;
  if (!p.Ready(why)) GTEST_SKIP() << why;
  p.Launch();
  flow.play(p, music / "Music");
}

// Each flow appears twice, headless cases first: four flows make eight cases.
std::vector<Case> AllCases() {
  std::vector<Case> out;
  for (bool window : {false, true})
    for (std::size_t i = 0; i < FlowTable().size(); ++i) out.push_back({i, window});
  return out;
}

// The prefix keeps the two runs of one flow apart, as test names within a suite must be unique.
INSTANTIATE_TEST_SUITE_P(Songs, ImportedSongs, ::testing::ValuesIn(AllCases()), [](const auto& test) {
  return std::string(test.param.window ? "Window_" : "Headless_") + FlowTable()[test.param.flow].name;
});

}  // namespace
}  // namespace lbtest::importedsongs
