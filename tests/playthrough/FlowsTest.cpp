// Every button of every screen and popup, pressed the way a player presses it, with what the
// player then sees: one table of flows, each run headless and in a window under X.
#include "Playthrough.h"
#include "TakeoffFlows.h"

#include "app/GameWorld.h"

#include "backends/headless/ScriptedAdService.h"
#include "audio/SoundManager.h"
#include "course/PlayerController.h"
#include "course/RigidPlayerController.h"
#include "economy/ScoreManager.h"
#include "game/GameManager.h"
#include "services/AppInfo.h"
#include "services/BriskoMaster.h"
#include "services/Utilities.h"

#include "backends/sqlite/SqlitePreferences.h"
#include "platform/Interface.h"
#include "platform/PhysicsComponents.h"
#include "platform/Render.h"
#include "platform/Presentation.h"
#include "audio/Brisko_SoundManager.h"
#include "platform/AudioSource.h"
#include "ui/CharacterScroller.h"
#include "ui/UIManager.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/LoopbackServer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace lbtest {
namespace {

// The main canvas's top-level elements, in the order arrangements are compared.
const std::vector<std::string> kScreen = {"PlayBtn",       "Header",     "Title",      "Score",          "NewBestScore",
                                          "GameOverPanel", "RestartBtn", "WatchAdBtn", "DailyRewardBtn", "MenuButtons",
                                          "SettingsUI",    "RewardUI",   "PauseBtn",   "Countdown"};
// The carousel is a root of its own beside the main canvas, so it is missing from kScreen and from
// the lists Shown(p) returns. Flows that care about it ask p.Shown(kSelection) separately.
const char* const kSelection = "CharacterSelection";

// Gives the names of the kScreen elements now showing, joined by spaces in kScreen's order, for
// example "Header Score PauseBtn" during a run. An expected string has to list its names in that
// same order. Because the comparison is for equality, it also proves that no other element of
// kScreen is showing.
std::string Shown(const Playthrough& p) { return p.ShownOf(kScreen); }

// Looks for the whole name, not a part of it, and says nothing of how often or in what order the
// operations came. Flows narrow the question by passing UiOps(mark), with the mark taken just
// before the step they test.
bool Has(const std::vector<std::string>& ops, const std::string& op) {
  return std::find(ops.begin(), ops.end(), op) != ops.end();
}

// ---- Steps shared by the flows ----

void StartRun(Playthrough& p) {
  // The shared steps return void because gtest's ASSERT_ macros need that. A failed ASSERT_ leaves
  // this helper alone, and the flow that called it goes on with its next line.
  ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
  // The state is read with no frames run in between, so a run has to begin within the tap itself
  // and not some frames later.
  ASSERT_EQ(p.State(), "Playing") << "a tap on the play area started no run";
}

/// Plays a run with no further input until it ends, then waits for the game-over arrangement.
void LoseRun(Playthrough& p) {
  // The limit is generous because nobody steers here and the run's length depends on the course.
  // WaitUntil comes back as soon as the state changes, so a short run costs no extra time.
  ASSERT_TRUE(p.WaitUntil([&] { return p.State() == "GameOver"; }, 240)) << "the run never ended";
  // The restart button arrives about a second after the state turns to "GameOver". Returning at
  // the state change would leave callers tapping at buttons that are not up yet. Two seconds
  // leaves room for that delay.
  ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RestartBtn"); }, 2)) << "no restart button after the game over";
}

/// Taps at an element and then lets the popup's open or close animation play out.
void TapAndSettle(Playthrough& p, const std::string& path) {
  // A true Tap means that there was a place to press, not that this element took the press. Flows
  // tap at buttons lying under an ad on purpose, and then check that nothing beneath reacted.
  ASSERT_TRUE(p.Tap(path));
  p.Seconds(0.7);
}

/// Where each carousel copy shows across the screen through the carousel's camera (larger is
/// further right), by the copies' order.
std::vector<float> CarouselXs(Playthrough& p) {
  // Stays empty when the carousel or its camera is not there, so a caller that indexes the result
  // must know that the carousel is up.
  std::vector<float> xs;
  const auto* scroller = Marvolt::CharacterScroller::Instance();
  const lb::GameObject* camera = p.Find("CharacterSelection/Camera");
  if (!scroller || !camera) return xs;
  // Each position is measured along the camera's own right-hand direction, because the camera may
  // look at the row from the side where world x runs backwards. With the eye at the origin and
  // right = (-1, 0, 0), a copy at x = 3 gives -3, which is left of the middle on screen.
  const glm::vec3 eye = camera->transform()->position(), right = camera->transform()->right();
  for (const auto& copy : scroller->Copies()) xs.push_back(glm::dot(copy->transform()->position() - eye, right));
  return xs;
}

// Finds the current character by comparing object pointers with the carousel's copies and returns
// its place in that list, or -1 when none matches. The carousel has to exist when this is called.
int CurrentCopy() {
  const auto* scroller = Marvolt::CharacterScroller::Instance();
  const auto& copies = scroller->Copies();
  for (std::size_t i = 0; i < copies.size(); ++i)
    if (copies[i].Get() == scroller->CurrentCharacter()) return int(i);
  return -1;
}

/// Swipes the carousel until the character at `index` is the current one, as a player reaches a
/// locked character (the carousel starts on an owned one); false when it never gets there.
bool SwipeTo(Playthrough& p, int index) {
  // The current copy is looked at before each swipe, so a carousel already at `index` is not
  // touched. Ten swipes is the limit that keeps an unreachable index from looping without end.
  for (int i = 0; i < 10 && CurrentCopy() != index; ++i) {
    // Seen through the carousel's camera, the finger moving right brings the next character in.
    const float dx = CurrentCopy() < index ? 300.0f : -300.0f;
    // The drag is centred on x = 270: for dx = 300 the finger goes from 120 to 420, and for dx =
    // -300 from 420 back to 120.
    p.Drag({270.0f - dx / 2, 480.0f}, {270.0f + dx / 2, 480.0f}, 5);
    // The carousel moves on after the finger lifts. Reading CurrentCopy before it has settled
    // could send the next swipe from the wrong character.
    p.Seconds(1.0);
  }
  // Asked once more after the loop, so that a tenth swipe which arrives counts as a success.
  return CurrentCopy() == index;
}

/// The scripted ad service stands in for the desktop's while a flow runs.
struct ScriptedAds {
  // `ready` names the placements that can show an ad, such as "video" and "rewardedVideo". A
  // placement left out is how a flow makes the game fall back to another one or do without.
  explicit ScriptedAds(std::set<std::string, std::less<>> ready) {
    service.ready = std::move(ready);
    lb::SetAds(&service);
  }
  // The service belongs to this object, so the pointer handed to SetAds must be taken back before
  // the object goes. Declared inside a flow, it goes while the flow's Playthrough still lives, and
  // from then on no ad service is set.
  ~ScriptedAds() { lb::SetAds(nullptr); }
  // Flows read service.shown() for the ads put up so far and call service.End to finish the one
  // showing. The ad's end is thus the test's decision and not a matter of time.
  lb::ScriptedAdService service;
};

// Reads the music source of Brisko_SoundManager, which is another manager than the one
// MusicChannelMuted asks. A missing manager or source reads as not muted, so the ad flows pair a
// true check while the ad is up with a false one after it.
bool MusicMuted() {
  const auto* sound = Marvolt::Brisko_SoundManager::Instance();
  return sound && sound->audioSourceMusic && sound->audioSourceMusic->mute;
}

// One row of the table: what to store before the launch, how to launch, and the steps to play.
// Rows are written as plain lists in member order, so a row that gives `settings` must also write
// out `houseAds` before it.
struct Flow {
  // Becomes the end of the gtest case name, so it has to be unique in the table and made of
  // letters, digits and underscores. It is kept as a pointer, so the text must last as long as the
  // table, as a literal does.
  const char* name;
  // Integer preferences handed to the game before its first launch. {"GAMEOVER_COUNT", 12}, for
  // example, makes the flow's first lost run the thirteenth game over without playing twelve
  // others.
  std::map<std::string, int> stored;
  // Runs once per case, with the game already launched and on its start screen.
  std::function<void(Playthrough&)> play;
  /// The desktop's own ads in place of none.
  bool houseAds = false;
  /// The game's settings for this flow (settings.json's shape).
  nlohmann::json settings = nlohmann::json::object();
};

/// The results of the shows that reported one, in order.
std::vector<std::string> AdResults(const Playthrough& p) {
  // Ad events without a "result" field are passed over, so an ad that reports nothing leaves the
  // list empty. Comparing the whole list with {"Finished"} therefore also proves that the result
  // came once.
  std::vector<std::string> out;
  for (const auto& line : p.events().Named("ad"))
    if (line.contains("result")) out.push_back(line["result"].get<std::string>());
  return out;
}

// The stored balance and not the number in the header; a player who has no entry yet counts as
// having 0.
int Coins(Playthrough& p) { return p.prefs().GetInt("KORVA_COINS", 0); }

/// The runner's jumps (`jump` events) since `mark`.
int JumpsSince(const Playthrough& p, std::size_t mark) {
  // `mark` is an EventCount() taken earlier. Each comparison adds 0 or 1, and a mark equal to the
  // present count gives 0.
  int n = 0;
  for (std::size_t i = mark; i < p.EventCount(); ++i) n += p.events().lines[i]["event"] == "jump";
  return n;
}

/// Arrow presses until the button named `name` has the keyboard focus; false when it never does.
bool FocusOn(Playthrough& p, const std::string& name) {
  // Focus is tested before each press, so a button that already has it gets no press at all.
  // Nothing focused counts as not there yet, and the arrow press is then what brings the focus up.
  for (int i = 0; i < 6; ++i) {
    const lb::GameObject* f = p.world().interface().FocusedElement();
    if (f && f->name() == name) return true;
    p.Press(lb::Key::Up);
  }
  // The loop's test comes before its press, so the outcome of the sixth press is seen only here.
  const lb::GameObject* f = p.world().interface().FocusedElement();
  return f && f->name() == name;
}

/// Where the feet were above the ground under them at each take-off, and when, while alive.
class TakeOffs {
public:
  // Subscribes to the controller's static jump event for as long as the object lives. It records
  // take-offs from its construction on, so a flow creates it once the jumps it does not want are
  // over. The world is kept by reference and must outlive it.
  explicit TakeOffs(lb::World& world) : world_(world) {
    Marvolt::RigidPlayerController::PlayerHaveJump.Subscribe(this, &TakeOffs::OnJump);
  }
  // The event holds this object's address. Without the unsubscribe the next jump would call into a
  // destroyed object.
  ~TakeOffs() { Marvolt::RigidPlayerController::PlayerHaveJump.Unsubscribe(this, &TakeOffs::OnJump); }
  // Copying is barred because the subscription belongs to one address: a copy would receive no
  // jumps itself.
  TakeOffs(const TakeOffs&) = delete;
  TakeOffs& operator=(const TakeOffs&) = delete;
  // Entry i here and entry i of `times` belong to the same take-off, as OnJump adds to both or to
  // neither. A value near 0 means standing; 1e9 means that no ground or no capsule was found.
  std::vector<float> heights;
  // Game time in seconds, so the gap between two entries is the length of a jump as the game
  // counts it, untouched by how fast the test runs.
  std::vector<double> times;

private:
  void OnJump() {
    // With no game manager or player there is nothing to measure, and the jump is left out of both
    // lists.
    const auto* gm = Marvolt::GameManager::Instance();
    if (!gm || !gm->playerController) return;
    const auto* capsule = gm->playerController->GetComponent<lb::CapsuleCollider>();
    const glm::vec3 at = gm->playerController->transform()->position();
    lb::LayerMask ground;
    // A layer mask has one bit per layer: if "Ground" were layer 3, the mask would be 1 << 3 = 8.
    // Limiting the ray to that layer keeps the runner's own capsule and the obstacles from being
    // taken for the ground.
    ground.value = 1u << unsigned(world_.LayerByName("Ground"));
    const auto hit = world_.physics().Raycast(at, {0.0f, -1.0f, 0.0f}, 200.0f, ground, lb::QueryTriggers::Collide);
    // The ray starts at the player's position, taken as the capsule's middle, so half the
    // capsule's height comes off: a hit at 1.2 under a capsule 2 high puts the feet 0.2 above the
    // ground. Without a hit, the huge value makes a check such as "below 0.5" fail instead of
    // passing unnoticed.
    heights.push_back(hit && capsule ? hit->distance - capsule->height * 0.5f : 1e9f);
    times.push_back(world_.time().time);
  }
  lb::World& world_;
};

/// The clip the music channel plays now ("" with none).
std::string MusicPlaying() {
  // The name tells which clip is on the channel, not whether it can be heard: a muted channel
  // still gives its clip's name. That lets flows check the chosen song with the music switched
  // off.
  const auto* sound = Marvolt::SoundManager::Instance();
  lb::AudioSource* channel = sound ? sound->bgmSource.Get() : nullptr;
  return channel && channel->Clip() ? channel->Clip()->Name() : "";
}

// Asks the same channel that MusicPlaying names the clip of. A missing manager or channel reads as
// not muted.
bool MusicChannelMuted() {
  const auto* sound = Marvolt::SoundManager::Instance();
  return sound && sound->bgmSource && sound->bgmSource->mute;
}

/// Loses a run and opens the game-over screen's rewarded video with its button.
void WatchAdAfterARun(Playthrough& p) {
  // Begins on the start screen and leaves the ad up with no further frames run, so callers can
  // look at its first moment. The row must have houseAds set, since the screen looked for at the
  // end is the house ad's own.
  StartRun(p);
  LoseRun(p);
  ASSERT_TRUE(p.Shown("Canvas/WatchAdBtn")) << "no video button on the game-over screen";
  ASSERT_TRUE(p.Tap("Canvas/WatchAdBtn"));
  ASSERT_TRUE(p.Shown("HouseAd")) << "the button put up no ad";
}

/// Waits out the reward screen's sequence and closes it as the player would.
void CollectReward(Playthrough& p) {
  // Congrats marks the payout, but the screen does not close on a tap yet at that moment.
  ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RewardUI/Congrats"); }, 20)) << "the reward screen never paid";
  // Waits until the screen accepts a closing tap; the TAP TO CLOSE hint is missing when Congrats
  // appears and present 3.2 seconds later. A tap on the backdrop before that changes nothing, and
  // the check below would then find the screen still open.
  p.Seconds(3.2);
  ASSERT_TRUE(p.Tap("Canvas/RewardUI/Backdrop"));
  p.Seconds(0.3);
  EXPECT_FALSE(p.Shown("Canvas/RewardUI"));
}

// Ends in a slash so that flows can append a child's path directly, as in kShare +
// "Toolbar/ShareNowBtn".
const std::string kShare = "Canvas/ShareUI/Panel/";

/// From the game-over screen's share button to the share panel, opened and settled.
void OpenSharePanel(Playthrough& p) {
  // Plays a whole run first, so the game must be on its start screen. A flow that wants the panel
  // a second time has to close it and restart before calling this again.
  StartRun(p);
  LoseRun(p);
  ASSERT_TRUE(p.Tap("Canvas/GameOverPanel/ShareScoreBtn"));
  p.Frames(2);
  ASSERT_TRUE(p.Shown("Canvas/ShareUI")) << "the share button opened no panel";
}

/// The addresses the services opened since `mark` (an index into Opened()).
std::vector<std::string> OpenedSince(Playthrough& p, std::size_t mark) {
  // `mark` is the size of the list taken earlier. With three addresses opened and a mark of 1, the
  // last two come back. A mark beyond the end is cut to the size and gives an empty list instead
  // of an iterator outside it.
  const auto all = p.native().Opened();
  return std::vector<std::string>(all.begin() + long(std::min(mark, all.size())), all.end());
}

// A missing element or one without an image gives -1 in every channel, which equals none of the
// colours the flows expect.
glm::vec4 ColorOf(Playthrough& p, const std::string& path) {
  const lb::GameObject* o = p.Find(path);
  const auto* image = o ? o->GetComponent<lb::Image>() : nullptr;
  return image ? image->color : glm::vec4(-1.0f);
}

// Empty both when the path names nothing and when the interface has no screen rectangle for the
// element, so flows assert on it before using the value.
std::optional<lb::PixelRect> RectOf(Playthrough& p, const std::string& path) {
  const lb::GameObject* o = p.Find(path);
  return o ? p.world().interface().ScreenRect(*o) : std::nullopt;
}

// The comparisons are strict, so rectangles that merely touch do not overlap. With a from x = 0 to
// 10 and b from 10 to 20, b's left edge 10 < 10 fails and the answer is false.
bool RectsOverlap(const lb::PixelRect& a, const lb::PixelRect& b) {
  return a.topLeft.x < b.topLeft.x + b.size.x && b.topLeft.x < a.topLeft.x + a.size.x &&
         a.topLeft.y < b.topLeft.y + b.size.y && b.topLeft.y < a.topLeft.y + a.size.y;
}

/// The largest scale of the element over `seconds` of frames.
float LargestScale(Playthrough& p, const std::string& path, double seconds) {
  // Steps frame by frame, because a pulse read at one moment could be caught at its resting size.
  // It looks at the x scale alone, and an element that is not found in any frame leaves the result
  // at 0.
  float most = 0.0f;
  // The game runs at 30 frames a second here, so 1.0 second is 30 samples; a fraction of a frame
  // is dropped.
  for (int i = 0; i < int(seconds * 30); ++i) {
    p.Frames(1);
    if (const lb::GameObject* o = p.Find(path)) most = std::max(most, o->transform()->localScale().x);
  }
  return most;
}

/// The tint of the carousel copy at `index` (its first mesh; rgb, as it is drawn).
glm::vec3 CopyTint(std::size_t index) {
  // An index past the roster, an empty copy and a copy without a mesh all give -1 in each channel.
  // The tint's alpha is dropped, so the flows compare colour alone.
  const auto& copies = Marvolt::CharacterScroller::Instance()->Copies();
  const auto* mesh = index < copies.size() && copies[index] ? copies[index]->GetComponentInChildren<lb::MeshRenderer>()
                                                            : nullptr;
  return mesh ? glm::vec3(mesh->tint) : glm::vec3(-1.0f);
}

// Compared for exact equality with the image's colour, so a change to the game's palette has to be
// repeated here digit for digit.
const glm::vec4 kPillOn{0.24f, 0.83f, 0.47f, 1.0f}, kPillOff{0.42f, 0.42f, 0.5f, 1.0f};
// The tint of a character not yet owned. An owned one has 1 in each channel, which leaves its own
// colours as they are.
const glm::vec3 kLocked{0.4f, 0.4f, 0.4f};

// The start screen of a first launch: title, play area, menu row, the daily reward on offer.
const char* const kStartScreen = "PlayBtn Header Title DailyRewardBtn MenuButtons";

const  /// The generated intro video, a real video the window's decoder reads; empty when missing.
    std::filesystem::path
    IntroVideo() {
  // The roots are tried in order and the first one that has the file wins.
  for (const auto& root : lb::app::GameAssetRoots())
    if (std::filesystem::is_regular_file(root / "video/intro.mp4")) return root / "video/intro.mp4";
  return {};
}

// Declared ahead because FlowTable below uses it, while the long table itself stands after that.
std::vector<Flow> ScreenFlows();

// Built on the first call and the same from then on, so a Case can name a flow by its index and
// the references handed out stay valid. Inserting a row shifts the indices, but these are worked
// out anew at each start and the case names come from the rows.
const std::vector<Flow>& FlowTable() {
  // The take-offs' flows are kept in a file of their own and run as rows of this table.
  static const std::vector<Flow> flows = [] {
    std::vector<Flow> all = ScreenFlows();
    // A take-off row takes just a name and its steps: it stores nothing beforehand and keeps the
    // defaults of no house ads and no settings. The name is copied as a pointer and must outlive
    // the list that is walked here.
    for (const NamedFlow& f : TakeoffFlows()) all.push_back({f.name, {}, f.play});
    return all;
  }();
  return flows;
}

// The rows themselves. Their lambdas capture nothing and reach the game through the Playthrough
// passed in or the game's own singletons, so the same row serves the headless and the window case.
// Steps within a row build on each other, and many leave the game in a state that the next line
// relies on.
std::vector<Flow> ScreenFlows() {
  const std::vector<Flow> flows = {
      {"StartScreenAtLaunch",
       {},
       [](Playthrough& p) {
         // An exact list: besides what shows, it proves that the score, the pause button and the
         // game-over parts are hidden at launch.
         EXPECT_EQ(Shown(p), kStartScreen);
         EXPECT_TRUE(p.Shown(kSelection));
         EXPECT_EQ(p.State(), "Prepare");
         EXPECT_EQ(p.TextOf("Canvas/DailyRewardBtn/Caption"), "GRAB YOUR REWARD!");
       }},
      {"PlayStartsARunAndTheRunEndsInTheGameOverScreen",
       {},
       [](Playthrough& p) {
         StartRun(p);
         p.Frames(2);
         EXPECT_EQ(Shown(p), "Header Score PauseBtn");
         EXPECT_FALSE(p.Shown(kSelection));
         // LoseRun would not do here, as it waits for the restart button, and this flow is about
         // that button coming later than the panel.
         ASSERT_TRUE(p.WaitUntil([&] { return p.State() == "GameOver"; }, 240));
         // The panel at once, the rest a second later.
         EXPECT_TRUE(p.Shown("Canvas/GameOverPanel"));
         EXPECT_FALSE(p.Shown("Canvas/RestartBtn"));
         // Just past the one-second delay of the rest of the arrangement.
         p.Seconds(1.1);
         // WatchAdBtn is absent because this row has no ad service. With house ads on, the same
         // screen lists it between RestartBtn and DailyRewardBtn.
         EXPECT_EQ(Shown(p), "Header Score NewBestScore GameOverPanel RestartBtn DailyRewardBtn MenuButtons")
             << "the first run is a new best whenever it scored";
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT", 0), 1);
         // The score depends on the run, so the two texts are compared with each other and not
         // with a fixed number.
         EXPECT_EQ(p.TextOf("Canvas/GameOverPanel/GameOverScore"), p.TextOf("Canvas/Score"));
       }},
      {"TheDeathMomentSlowsTheGameAndThePanelsRestStillComesASecondLater",
       {},
       [](Playthrough& p) {
         StartRun(p);
         ASSERT_TRUE(p.WaitUntil([&] { return p.State() == "GameOver"; }, 240));
         // These frames are the first of a count that goes on below: 3 here, 24 more and then 4
         // more.
         p.Frames(3);
         // The shake, the flash and the slow-down play on the real screen.
         EXPECT_LT(p.world().time().timeScale, 0.5f) << "no slow-down after the death";
         // The flash is not among kScreen, so the exact lists of Shown(p) do not mention it and it
         // has to be asked for by its own path.
         EXPECT_TRUE(p.Shown("Canvas/DeathFlash"));
         if (const char* shot = std::getenv("LB_DEATH_SHOT"); shot && *shot) p.Screenshot(shot);
         // A second of real frames after the death (30 at 30 a second), as without the slow-down.
         p.Frames(24);
         // 3 + 24 = 27 frames since the death, short of the 30 that make a second. The 4 that
         // follow bring the count to 31, so the button must appear between the two checks. Had the
         // delay run on slowed game time, it would still be missing at 31.
         EXPECT_FALSE(p.Shown("Canvas/RestartBtn"));
         p.Frames(4);
         EXPECT_TRUE(p.Shown("Canvas/RestartBtn")) << "the slow-down moved the game-over arrangement";
         EXPECT_EQ(p.world().time().timeScale, 1.0f);
       }},
      {"RestartReturnsToTheCharacterSelection",
       {},
       [](Playthrough& p) {
         StartRun(p);
         LoseRun(p);
         // Taken after the run, so that the operations looked at below are those the restart tap
         // caused.
         const std::size_t mark = p.EventCount();
         ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
         EXPECT_EQ(p.State(), "Prepare");
         EXPECT_TRUE(Has(p.UiOps(mark), "RestartGame"));
         // After a run the start screen drops the reward button; the menu row stays.
         EXPECT_EQ(Shown(p), "PlayBtn Header Title MenuButtons");
         EXPECT_TRUE(p.Shown(kSelection));
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI")) << "the settings are out of reach after a restart";
         // The panel has to be closed before the next run, because while it is open a tap over the
         // play area does not reach it.
         TapAndSettle(p, "Canvas/SettingsUI/Panel/CloseBtn");
         StartRun(p);
       }},
      {"ThirteenthGameOverOpensRateUsAndItsCloseButtonFreesRestart",
       {{"GAMEOVER_COUNT", 12}},
       [](Playthrough& p) {
         StartRun(p);
         LoseRun(p);
         // The stored 12 and this one make 13, the count at which the rating popup comes up.
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT", 0), 13);
         p.Seconds(0.7);  // the popup opens with the game-over screen and grows in
         EXPECT_EQ(p.OpenPopups(), "PopupRateUs");
         TapAndSettle(p, "Popups/PopupRateUs/Panel/CloseBtn");
         EXPECT_EQ(p.OpenPopups(), "");
         ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
         EXPECT_EQ(p.State(), "Prepare");
       }},
      {"SettingsSwitchesFlipAndTheCloseButtonHidesThePanel",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         ASSERT_TRUE(p.Shown("Canvas/SettingsUI"));
         // Each switch is a pair of buttons of which one shows at a time, so a flip is checked on
         // the stored value and on which half is visible.
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI/Panel/SoundOnBtn"));
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI/Panel/MusicOnBtn"));
         TapAndSettle(p, "Canvas/SettingsUI/Panel/SoundOnBtn");
         // The fallback is the opposite of the expected value, here and in the checks that follow.
         // If the game had stored nothing, GetInt would return 1 and the check would fail instead
         // of agreeing by accident.
         EXPECT_EQ(p.prefs().GetInt("SoundPreference", 1), 0);
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI/Panel/SoundOffBtn"));
         EXPECT_FALSE(p.Shown("Canvas/SettingsUI/Panel/SoundOnBtn"));
         TapAndSettle(p, "Canvas/SettingsUI/Panel/SoundOffBtn");
         EXPECT_EQ(p.prefs().GetInt("SoundPreference", 0), 1);
         TapAndSettle(p, "Canvas/SettingsUI/Panel/MusicOnBtn");
         EXPECT_EQ(p.prefs().GetInt("MusicPreference", 1), 0);
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI/Panel/MusicOffBtn"));
         TapAndSettle(p, "Canvas/SettingsUI/Panel/MusicOffBtn");
         EXPECT_EQ(p.prefs().GetInt("MusicPreference", 0), 1);
         TapAndSettle(p, "Canvas/SettingsUI/Panel/CloseBtn");
         // SettingsUI is one of the kScreen names, so the exact start-screen list also proves that
         // the panel is gone.
         EXPECT_EQ(Shown(p), kStartScreen);
       }},
      {"SettingsBackdropClosesThePanelAndAPanelTapStartsNoRun",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         TapAndSettle(p, "Canvas/SettingsUI/Panel");
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI")) << "a tap on the panel itself closed it";
         EXPECT_EQ(p.State(), "Prepare") << "a tap on the panel reached the play area";
         // The backdrop's corner, away from the panel.
         p.TapAt({10.0f, 10.0f});
         p.Seconds(0.3);
         EXPECT_FALSE(p.Shown("Canvas/SettingsUI"));
         EXPECT_EQ(p.State(), "Prepare");
       }},
      {"SwitchedOffSoundAndMusicStayOffAfterARelaunch",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         TapAndSettle(p, "Canvas/SettingsUI/Panel/SoundOnBtn");
         TapAndSettle(p, "Canvas/SettingsUI/Panel/MusicOnBtn");
         // Starts the game again on the same stored preferences, so what follows depends on what
         // the first session wrote and not on what it held in memory.
         p.Relaunch();
         EXPECT_EQ(p.prefs().GetInt("SoundPreference", 1), 0);
         EXPECT_EQ(p.prefs().GetInt("MusicPreference", 1), 0);
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         // A second look through the panel, since a stored value that is right does not prove that
         // the switches were set from it.
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI/Panel/SoundOffBtn"));
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI/Panel/MusicOffBtn"));
       }},
      {"DailyRewardPaysAndItsScreenClosesOnlyWhenDone",
       {},
       [](Playthrough& p) {
         const int before = p.prefs().GetInt("KORVA_COINS", 0);
         TapAndSettle(p, "Canvas/DailyRewardBtn");
         ASSERT_TRUE(p.Shown("Canvas/RewardUI"));
         // The time of the next reward is already stored while the box is still closed, ahead of
         // the payout. Leaving in the middle of the sequence therefore does not offer the reward
         // again.
         EXPECT_FALSE(p.prefs().GetString("KORVA_NEXT_DAILY_REWARD_TIME").empty());
         // A tap while the box is still shaking changes nothing.
         TapAndSettle(p, "Canvas/RewardUI/Backdrop");
         EXPECT_TRUE(p.Shown("Canvas/RewardUI"));
         ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RewardUI/Congrats"); }, 20));
         // Gives the header's coin count time to reach its final value, besides letting the screen
         // become closable.
         p.Seconds(3.2);
         const int paid = p.prefs().GetInt("KORVA_COINS", 0) - before;
         EXPECT_GT(paid, 0);
         // The amount varies, so the flow checks the rule it follows: above zero and a multiple of
         // 5, for example 35 but not 37.
         EXPECT_EQ(paid % 5, 0);
         EXPECT_EQ(p.TextOf("Canvas/Header/CoinText"), std::to_string(before + paid));
         TapAndSettle(p, "Canvas/RewardUI/Backdrop");
         EXPECT_FALSE(p.Shown("Canvas/RewardUI"));
         // rfind with a start of 0 can match at the very beginning alone, which makes this a
         // "starts with" test; the countdown behind the prefix changes with the clock.
         EXPECT_EQ(p.TextOf("Canvas/DailyRewardBtn/Caption").rfind("REWARD IN ", 0), 0u);
         // A second tap on the button now pays nothing.
         TapAndSettle(p, "Canvas/DailyRewardBtn");
         EXPECT_FALSE(p.Shown("Canvas/RewardUI"));
       }},
      {"SongsPopupOpensAndItsCloseButtonClosesIt",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         EXPECT_EQ(p.OpenPopups(), "PopupSongs");
         TapAndSettle(p, "Popups/PopupSongs/Panel/CloseBtn");
         EXPECT_EQ(p.OpenPopups(), "");
         EXPECT_EQ(p.State(), "Prepare");
       }},
      {"SongsPopupBackdropClosesIt",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         p.TapAt({10.0f, 10.0f});
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "");
         EXPECT_EQ(p.State(), "Prepare") << "the tap on the backdrop reached the play area";
       }},
      {"RateUsPopupClosesByItsCloseButton",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/RateBtn");
         EXPECT_EQ(p.OpenPopups(), "PopupRateUs");
         TapAndSettle(p, "Popups/PopupRateUs/Panel/CloseBtn");
         EXPECT_EQ(p.OpenPopups(), "");
       }},
      {"RateUsPopupClosesByLater",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/RateBtn");
         TapAndSettle(p, "Popups/PopupRateUs/Panel/Later");
         EXPECT_EQ(p.OpenPopups(), "");
       }},
      {"RateUsPopupRateNowOpensTheStoreAndCloses",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/RateBtn");
         // Taken with the popup already open, so that opening it does not count among the
         // operations of RATE NOW.
         const std::size_t mark = p.EventCount();
         TapAndSettle(p, "Popups/PopupRateUs/Panel/RateNow");
         EXPECT_TRUE(Has(p.UiOps(mark), "RateUs"));
         EXPECT_EQ(p.OpenPopups(), "");
       }},
      // The desktop takes the Android path of the services, so each of these buttons reaches one.
      {"RateNowOpensTheStorePageInTheBrowser",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/RateBtn");
         TapAndSettle(p, "Popups/PopupRateUs/Panel/RateNow");
         ASSERT_EQ(p.native().Opened().size(), 1u);
         // Compared with the address the running game holds, so a change to its configuration
         // needs no change here. The count of 1 above rules out a page opened twice.
         EXPECT_EQ(p.native().Opened()[0], Marvolt::BriskoMaster::Instance()->MarketAndroidURL);
         // The event log must carry the same address as the call that was made.
         EXPECT_EQ(p.events().Named("native").back()["url"], p.native().Opened()[0]);
       }},
      {"MoreGamesOpensTheCataloguePage",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/MoreBtn");
         ASSERT_EQ(p.native().Opened().size(), 1u);
         EXPECT_EQ(p.native().Opened()[0], Marvolt::BriskoMaster::Instance()->MoreGamesAndroidURL);
       }},
      {"RateUsPopupClosesByItsBackdrop",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/RateBtn");
         p.TapAt({10.0f, 10.0f});
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "");
         EXPECT_EQ(p.State(), "Prepare");
       }},
      {"LeaderboardShareAndMoreButtonsCallTheirServices",
       {},
       [](Playthrough& p) {
         const std::size_t mark = p.EventCount();
         TapAndSettle(p, "Canvas/MenuButtons/LeaderboardBtn");
         // Without consent that is the privacy page (PrivacyFlowsTest follows it further).
         ASSERT_TRUE(p.Shown("PopupPrivacy/Screen/CloseBtn"));
         // The privacy page covers the menu row and has to go before the MORE button can be
         // pressed.
         ASSERT_TRUE(p.Tap("PopupPrivacy/Screen/CloseBtn"));
         p.Frames(2);
         TapAndSettle(p, "Canvas/MenuButtons/MoreBtn");
         const auto ops = p.UiOps(mark);
         EXPECT_TRUE(Has(ops, "OnClickLeaderboard"));
         EXPECT_TRUE(Has(ops, "OnClickMoreGames"));
         EXPECT_EQ(p.State(), "Prepare");
         StartRun(p);
         LoseRun(p);
         // The arrangements hide the share button on both screens (sharing goes through the
         // share screen); its place in the row closes up.
         EXPECT_FALSE(p.Shown("Canvas/MenuButtons/ShareBtn"));
         TapAndSettle(p, "Canvas/MenuButtons/LeaderboardBtn");
         // The page was closed without accepting, so there is still no consent and the same button
         // leads to it again, this time from the game-over screen.
         EXPECT_TRUE(p.Shown("PopupPrivacy/Screen/AcceptBtn"));
         EXPECT_EQ(p.State(), "GameOver");
       }},
      {"ALockedCharacterIsNotBoughtWithTooFewCoins",
       {{"KORVA_COINS", 40}},
       [](Playthrough& p) {
         // The character at index 1 costs 100, as the next flow shows (140 coins become 40), so 40
         // coins are too few.
         ASSERT_TRUE(SwipeTo(p, 1));
         EXPECT_TRUE(p.Shown("CharacterSelection/UI/LockButton"));
         // With a locked character in front, the play area is an attempt to buy and not the start
         // of a run. A refused purchase must leave the coins, the ownership and the state as they
         // were.
         ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
         p.Frames(2);
         EXPECT_EQ(p.State(), "Prepare");
         EXPECT_EQ(p.prefs().GetInt("KORVA_COINS", 0), 40);
         EXPECT_EQ(p.prefs().GetInt("NINJA", 0), 0);
         EXPECT_TRUE(p.Shown("CharacterSelection/UI/NotEnoughCoins"));
       }},
      {"ALockedCharacterIsBoughtWithEnoughCoinsThenPlayed",
       {{"KORVA_COINS", 140}},
       [](Playthrough& p) {
         ASSERT_TRUE(SwipeTo(p, 1));
         EXPECT_TRUE(p.Shown("CharacterSelection/UI/UnlockButton"));
         EXPECT_TRUE(p.Shown("CharacterSelection/UI/TapToUnlock"));
         ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
         p.Frames(2);
         EXPECT_EQ(p.State(), "Prepare") << "buying also started a run";
         // 140 - 100 = 40: the price is taken once.
         EXPECT_EQ(p.prefs().GetInt("KORVA_COINS", 0), 40);
         EXPECT_EQ(p.prefs().GetInt("NINJA", 0), 1);
         EXPECT_TRUE(p.Shown("CharacterSelection/UI/SelectButton"));
         // The same tap that bought the character a moment ago now starts a run, because the
         // character is owned.
         StartRun(p);
         // Checked once the run is under way: playing is what the flow requires to have stored the
         // choice.
         EXPECT_EQ(p.prefs().GetInt("KORVA_CURRENT_CHARACTER", 0), 1);
       }},
      {"AStoredCharacterThePlayerDoesNotOwnStartsOnTheFirstOwnedOne",
       {{"KORVA_CURRENT_CHARACTER", 1}},
       [](Playthrough& p) {
         // Character 1 is locked, and so is the last one, where a stored index past the roster lands.
         for (int stored : {1, 99999}) {
           SCOPED_TRACE("stored " + std::to_string(stored));
           // Written straight into the preferences, because a player cannot store such a choice
           // through the screens. The relaunch then reads it as it would read an old or damaged
           // file.
           p.prefs().SetInt("KORVA_CURRENT_CHARACTER", stored);
           // Made anew for each pass and before the relaunch, so the count of 1 covers this launch
           // alone.
           lb::test::LogCapture log;
           p.Relaunch();
           EXPECT_EQ(log.Count("is not owned; starting on character 0"), 1);
           EXPECT_EQ(CurrentCopy(), 0);
           EXPECT_TRUE(p.Shown("CharacterSelection/UI/TapToPlay"));
           StartRun(p);
           // The run has replaced the bad index with 0. The fallback of -1 shows that 0 was really
           // stored and is not the default.
           EXPECT_EQ(p.prefs().GetInt("KORVA_CURRENT_CHARACTER", -1), 0);
         }
       }},

      // ---- The carousel ----
      {"TheCarouselFollowsTheFinger",
       {},
       [](Playthrough& p) {
         // From the copy at index 2 there is a neighbour on both sides, so the drag to either side
         // has somewhere to go.
         ASSERT_TRUE(SwipeTo(p, 2));
         for (float dx : {300.0f, -300.0f}) {
           SCOPED_TRACE(dx > 0 ? "drag right" : "drag left");
           const std::vector<float> before = CarouselXs(p);
           const int was = CurrentCopy();
           ASSERT_GE(was, 0);
           p.Drag({270.0f - dx / 2, 480.0f}, {270.0f + dx / 2, 480.0f}, 5);
           // Read before any settling time, while the copies are where the finger left them. Later
           // they would have come to rest around the new character, and this would no longer show
           // what the finger did.
           const std::vector<float> after = CarouselXs(p);
           // Both sides are yes-or-no answers, so one line serves both directions. For dx = 300, a
           // copy that went from 0.0 to 1.4 gives true and true; for dx = -300 it must not have
           // moved to the right, giving false and false.
           EXPECT_EQ(dx > 0, after[std::size_t(was)] > before[std::size_t(was)])
               << "the copy under the finger went the other way";
           p.Seconds(1.5);
           const int now = CurrentCopy();
           EXPECT_NE(now, was);
           // The new one came from the side the finger moved away from.
           EXPECT_EQ(dx > 0, before[std::size_t(now)] < before[std::size_t(was)]);
           EXPECT_EQ(p.State(), "Prepare") << "the swipe started a run";
         }
       }},
      {"ADragOnTheSettingsPanelLeavesTheCarouselAlone",
       {},
       [](Playthrough& p) {
         ASSERT_TRUE(SwipeTo(p, 2));
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         const std::vector<float> before = CarouselXs(p);
         const auto panel = p.world().interface().ScreenRect(*p.Find("Canvas/SettingsUI/Panel"));
         ASSERT_TRUE(panel);
         // Screen y grows downwards, so this point lies in the lower part of the panel: for a
         // panel 400 high whose middle is at y = 400, it is y = 520. The drag passes 100 to either
         // side of it.
         const glm::vec2 c = panel->Center() + glm::vec2(0.0f, panel->size.y * 0.3f);
         p.Drag(c - glm::vec2(100.0f, 0.0f), c + glm::vec2(100.0f, 0.0f), 8);
         // As long as a real swipe gets to settle, so that a carousel that took the drag would
         // have moved by now.
         p.Seconds(1.5);
         // Exact equality of the positions is meant: the carousel must not have stirred at all.
         EXPECT_EQ(CarouselXs(p), before);
         EXPECT_EQ(CurrentCopy(), 2);
         EXPECT_TRUE(p.Shown("Canvas/SettingsUI"));
       }},

      // ---- Songs ----
      {"EachSongIsChosenAndStaysChosenThroughARunARestartAndARelaunch",
       {{"Unlockedhangersong1", 1}, {"Unlockedhangersong2", 1}},
       [](Playthrough& p) {
         // Song 0 comes last because it is also what a new player has. Choosing it after the
         // others is a real change that has to be stored, and the fallback of -1 below tells a
         // stored 0 from no entry.
         for (int song : {1, 2, 0}) {
           SCOPED_TRACE("song " + std::to_string(song));
           TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
           const std::string row = "Popups/PopupSongs/Panel/Song" + std::to_string(song);
           TapAndSettle(p, row + "/Choose");
           EXPECT_EQ(p.prefs().GetInt("Selectedsong", -1), song);
           EXPECT_EQ(p.TextOf(row + "/Choose/Label"), "SELECTED");
           TapAndSettle(p, "Popups/PopupSongs/Panel/CloseBtn");
           EXPECT_EQ(p.OpenPopups(), "");
           StartRun(p);
           LoseRun(p);
           ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
           p.Frames(2);
           EXPECT_EQ(p.prefs().GetInt("Selectedsong", -1), song);
           // The next pass goes on in this relaunched game, so each choice is made on top of the
           // one stored before.
           p.Relaunch();
           EXPECT_EQ(p.prefs().GetInt("Selectedsong", -1), song);
         }
       }},
      {"ALockedSongIsBoughtOnlyWithEnoughCoins",
       {{"KORVA_COINS", 300}},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         const std::string rows = "Popups/PopupSongs/Panel/Song";
         // A locked song has no CHOOSE button, just the one to unlock it.
         EXPECT_FALSE(p.Shown(rows + "1/Choose"));
         // The dearer song is tried first, while the 300 coins are still whole. The refusal is
         // then due to its price and not to coins spent on song 1.
         TapAndSettle(p, rows + "2/Unlock");
         EXPECT_EQ(p.prefs().GetInt("Unlockedhangersong2", 0), 0);
         EXPECT_EQ(p.prefs().GetInt("KORVA_COINS", 0), 300);
         EXPECT_TRUE(p.Shown(rows + "2/Unlock"));
         TapAndSettle(p, rows + "1/Unlock");
         EXPECT_EQ(p.prefs().GetInt("Unlockedhangersong1", 0), 1);
         // Song 1 costs 250, and 300 - 250 = 50.
         EXPECT_EQ(p.prefs().GetInt("KORVA_COINS", 0), 50);
         ASSERT_TRUE(p.Shown(rows + "1/Choose"));
         TapAndSettle(p, rows + "1/Choose");
         EXPECT_EQ(p.prefs().GetInt("Selectedsong", 0), 1);
       }},
      {"APreviewPlaysWithoutChangingTheChosenSong",
       {{"Unlockedhangersong1", 1}},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         const std::size_t mark = p.EventCount();
         TapAndSettle(p, "Popups/PopupSongs/Panel/Song1/Preview");
         EXPECT_EQ(p.prefs().GetInt("Selectedsong", 0), 0);
         // The preview has to leave a trace in the event log, whatever that event is called;
         // otherwise an untouched choice could also mean a dead button.
         EXPECT_GT(p.EventCount(), mark);
         EXPECT_EQ(p.OpenPopups(), "PopupSongs");
       }},
      {"ALockedSongsPreviewEndsWithTheSongListHoweverItCloses",
       {{"MusicPreference", 0}},
       [](Playthrough& p) {
         // Remembered before the list is opened, as the clip that each way of closing must bring
         // back.
         const std::string chosen = MusicPlaying();
         ASSERT_FALSE(chosen.empty());
         ASSERT_TRUE(MusicChannelMuted()) << "the music is switched off";
         for (const char* way : {"Popups/PopupSongs/Panel/CloseBtn", "backdrop", "escape"}) {
           SCOPED_TRACE(way);
           TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
           ASSERT_FALSE(p.Shown("Popups/PopupSongs/Panel/Song2/Choose")) << "song 2 is locked";
           TapAndSettle(p, "Popups/PopupSongs/Panel/Song2/Preview");
           ASSERT_NE(MusicPlaying(), chosen);
           EXPECT_FALSE(MusicChannelMuted()) << "a preview is heard whatever the switch says";
           // "backdrop" and "escape" stand for the ways that have no button; other entries are
           // paths to tap.
           if (std::string(way) == "backdrop") p.TapAt({10.0f, 10.0f});
           else if (std::string(way) == "escape") p.Press(lb::Key::Escape);
           else ASSERT_TRUE(p.Tap(way));
           p.Seconds(0.7);
           ASSERT_EQ(p.OpenPopups(), "");
           EXPECT_EQ(MusicPlaying(), chosen) << "the locked song plays on after its list closed";
           EXPECT_TRUE(MusicChannelMuted()) << "the music switched off is heard";
         }
         // A run and a restart follow, because each could start the music anew and pick up the
         // previewed song instead of the chosen one.
         StartRun(p);
         EXPECT_EQ(MusicPlaying(), chosen);
         LoseRun(p);
         ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
         p.Frames(2);
         EXPECT_EQ(MusicPlaying(), chosen);
         EXPECT_EQ(p.prefs().GetInt("Selectedsong", 0), 0);
       }},

      // ---- The back key ----
      {"EscapeClosesEachPopupAndPanelTopmostFirst",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         p.Press(lb::Key::Escape);
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "");
         TapAndSettle(p, "Canvas/MenuButtons/RateBtn");
         p.Press(lb::Key::Escape);
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "");
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         p.Press(lb::Key::Escape);
         p.Seconds(0.3);
         EXPECT_FALSE(p.Shown("Canvas/SettingsUI"));
         EXPECT_EQ(Shown(p), kStartScreen) << "one press closed more than the panel";
         // Here Escape closed what was on top and did not count as an answer to the quit question.
         EXPECT_FALSE(p.Quit());
       }},
      {"EscapeOnTheRewardScreenClosesItOnlyOnceItIsDone",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/DailyRewardBtn");
         // The box is still in its sequence, so the back key has to be swallowed: it neither
         // closes the screen nor opens the quit question.
         p.Press(lb::Key::Escape);
         EXPECT_TRUE(p.Shown("Canvas/RewardUI"));
         ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RewardUI/Congrats"); }, 20));
         p.Seconds(3.2);
         p.Press(lb::Key::Escape);
         EXPECT_FALSE(p.Shown("Canvas/RewardUI"));
         EXPECT_EQ(p.OpenPopups(), "");
       }},
      {"EscapeOnTheBareStartScreenAsksAndNoKeepsTheGame",
       {},
       [](Playthrough& p) {
         p.Press(lb::Key::Escape);
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "PopupQuit");
         TapAndSettle(p, "Popups/PopupQuit/Panel/No");
         EXPECT_EQ(p.OpenPopups(), "");
         EXPECT_FALSE(p.Quit());
         // The question also closes by Escape, its X and its backdrop, and asking again works.
         for (const char* way : {"escape", "Popups/PopupQuit/Panel/CloseBtn", "backdrop"}) {
           SCOPED_TRACE(way);
           p.Press(lb::Key::Escape);
           p.Seconds(0.7);
           ASSERT_EQ(p.OpenPopups(), "PopupQuit");
           // The question is already open at this point, so this second Escape is an answer to it.
           // It must mean "no".
           if (std::string(way) == "escape") p.Press(lb::Key::Escape);
           else if (std::string(way) == "backdrop") p.TapAt({10.0f, 10.0f});
           else ASSERT_TRUE(p.Tap(way));
           p.Seconds(0.7);
           EXPECT_EQ(p.OpenPopups(), "");
           EXPECT_EQ(p.State(), "Prepare");
         }
         EXPECT_FALSE(p.Quit());
       }},
      {"YesQuitsWithEverythingSaved",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         TapAndSettle(p, "Canvas/SettingsUI/Panel/MusicOnBtn");
         // Two presses with different effects: the first closes the settings panel, the second, on
         // the bare start screen, asks about quitting.
         p.Press(lb::Key::Escape);
         p.Press(lb::Key::Escape);
         p.Seconds(0.7);
         ASSERT_EQ(p.OpenPopups(), "PopupQuit");
         ASSERT_TRUE(p.Tap("Popups/PopupQuit/Panel/Yes"));
         EXPECT_TRUE(p.Quit());
         // Straight from the file, as the next launch reads it.
         auto stored = lb::SqlitePreferences::Open(p.dir() / "prefs.sqlite3");
         // Opened as a second connection to the file. The fallback is 1, so a switch that was not
         // saved before quitting shows up as a failure.
         EXPECT_EQ(stored->GetInt("MusicPreference", 1), 0);
       }},
      {"EscapeOnTheGameOverScreenGoesWhereRestartGoes",
       {},
       [](Playthrough& p) {
         StartRun(p);
         LoseRun(p);
         p.Press(lb::Key::Escape);
         EXPECT_EQ(p.State(), "Prepare");
         // The same list as after the restart button, without DailyRewardBtn.
         EXPECT_EQ(Shown(p), "PlayBtn Header Title MenuButtons");
         EXPECT_EQ(p.OpenPopups(), "");
       }},

      {"AHeldJumpTakesOffOnlyFromStandingAndLandsEveryJump",
       {},
       [](Playthrough& p) {
         StartRun(p);
         p.Seconds(1.5);  // the first jump has landed
         // Created after the first jump has landed, so the lists hold the take-offs of the held
         // key alone.
         TakeOffs takeOffs(p.world());
         p.Hold(lb::Key::Space, 80);
         // At least two are needed, because the spacing check below starts at the second take-off
         // and would otherwise check nothing.
         ASSERT_GE(takeOffs.heights.size(), 2u) << "holding Space from standing jumped less than twice";
         for (std::size_t i = 0; i < takeOffs.heights.size(); ++i) {
           EXPECT_LT(takeOffs.heights[i], 0.5f) << "take-off " << i << " left from mid-air";
           // Every jump takes its whole time and lands before the next one leaves.
           if (i > 0) {
             // A jump lasts one second of game time. The thousandth taken off allows for rounding
             // in times that are sums of frame steps: 0.9995 passes, while 0.97, a frame too
             // early, does not.
             EXPECT_GE(takeOffs.times[i] - takeOffs.times[i - 1], 1.0 - 1e-3) << "take-off " << i;
           }
         }
       }},

      // ---- Pause ----
      {"EscapeDuringARunPausesAndResumeCountsDown",
       {},
       [](Playthrough& p) {
         StartRun(p);
         p.Frames(3);
         const std::size_t mark = p.EventCount();
         p.Press(lb::Key::Escape);
         EXPECT_EQ(p.world().time().timeScale, 0.0f);
         // A pause is not a state of the game: it stays "Playing" and just its clock stops.
         EXPECT_EQ(p.State(), "Playing");
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "PopupPause");
         EXPECT_FALSE(p.Shown("Canvas/PauseBtn"));
         const double frozen = p.world().time().time;
         // Seconds runs frames and goes on while the clock is stopped, which is why it can be used
         // to wait under the popup. The game time is then compared for exact equality.
         p.Seconds(2);
         EXPECT_EQ(p.world().time().time, frozen) << "game time ran under the pause popup";
         const std::size_t beforeResume = p.EventCount();
         TapAndSettle(p, "Popups/PopupPause/Panel/Resume");
         EXPECT_EQ(p.OpenPopups(), "") << "the pause popup stayed after resume";
         // Looks at the events from the press onwards. A press is also the jump control, so the
         // one on RESUME must not reach the runner.
         for (std::size_t i = beforeResume; i < p.EventCount(); ++i)
           EXPECT_NE(p.events().lines[i]["event"], "jump") << "the press on RESUME made the player jump";
         EXPECT_TRUE(p.Shown("Canvas/Countdown"));
         EXPECT_EQ(p.world().time().timeScale, 0.0f) << "time ran before the countdown ended";
         // With the 0.7 seconds already waited this makes 3.2 since the press, enough for the
         // countdown to end; at 0.7 it was still running.
         p.Seconds(2.5);
         EXPECT_EQ(p.world().time().timeScale, 1.0f);
         EXPECT_FALSE(p.Shown("Canvas/Countdown"));
         EXPECT_TRUE(p.Shown("Canvas/PauseBtn"));
         const auto ops = p.UiOps(mark);
         EXPECT_TRUE(Has(ops, "Pause"));
         EXPECT_TRUE(Has(ops, "Resume"));
         // Events named "pause" belong to the window going to the background. The player's own
         // pause is seen in the operations "Pause" and "Resume" instead.
         for (const auto& line : p.events().Named("pause"))
           ADD_FAILURE() << "the game's pause raised the window's event: " << line.dump();
       }},
      {"ThePauseButtonPausesAndTheBackdropCloseButtonAndEscapeResume",
       {},
       [](Playthrough& p) {
         StartRun(p);
         p.Frames(3);
         for (const char* way : {"Popups/PopupPause/Panel/CloseBtn", "backdrop", "escape"}) {
           SCOPED_TRACE(way);
           ASSERT_TRUE(p.Tap("Canvas/PauseBtn"));
           p.Seconds(0.7);
           ASSERT_EQ(p.OpenPopups(), "PopupPause");
           if (std::string(way) == "backdrop") p.TapAt({10.0f, 10.0f});
           else if (std::string(way) == "escape") p.Press(lb::Key::Escape);
           else ASSERT_TRUE(p.Tap(way));
           // One wait for both the popup's closing and the countdown. The run has to be going
           // again before the next pass can tap the pause button.
           p.Seconds(3.5);
           EXPECT_EQ(p.OpenPopups(), "");
           EXPECT_EQ(p.world().time().timeScale, 1.0f);
           EXPECT_EQ(p.State(), "Playing");
         }
       }},
      {"LosingTheWindowsFocusPausesTheRun",
       {},
       [](Playthrough& p) {
         StartRun(p);
         p.Frames(3);
         p.LoseFocus();
         p.Frames(5);
         // The focus is given back before anything is checked: the pause must wait for the player
         // and not lift by itself on return.
         p.RegainFocus();
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "PopupPause") << "back in front, the run went on without the player";
         EXPECT_EQ(p.world().time().timeScale, 0.0f);
         EXPECT_EQ(p.State(), "Playing");
       }},
      {"PauseRestartStartsANewRunWithoutAGameOver",
       {},
       [](Playthrough& p) {
         StartRun(p);
         p.Frames(3);
         ASSERT_TRUE(p.Tap("Canvas/PauseBtn"));
         p.Seconds(0.7);
         const std::size_t mark = p.EventCount();
         ASSERT_TRUE(p.Tap("Popups/PopupPause/Panel/Restart"));
         p.Seconds(0.7);
         EXPECT_EQ(p.State(), "Playing");
         // Unlike RESUME, a restart has no countdown: 0.7 seconds after the press the clock
         // already runs, where a resumed run would still stand still.
         EXPECT_EQ(p.world().time().timeScale, 1.0f);
         EXPECT_EQ(p.OpenPopups(), "");
         EXPECT_EQ(Shown(p), "Header Score PauseBtn");
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT", 0), 0);
         const auto ops = p.UiOps(mark);
         EXPECT_TRUE(Has(ops, "PauseRestart"));
         // Goes through the state changes of the whole flow so far, since a game over passed
         // through briefly would not show in the present state. The value call gives "" for an
         // event that has no "new" field.
         for (const auto& line : p.events().Named("state")) EXPECT_NE(line.value("new", ""), "GameOver") << line.dump();
         // The new run is a real one: it ends in a game over of its own.
         LoseRun(p);
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT", 0), 1);
       }},
      {"PauseHomeGoesBackToTheStartScreenWithoutAGameOver",
       {},
       [](Playthrough& p) {
         StartRun(p);
         p.Frames(3);
         ASSERT_TRUE(p.Tap("Canvas/PauseBtn"));
         p.Seconds(0.7);
         const std::size_t mark = p.EventCount();
         ASSERT_TRUE(p.Tap("Popups/PopupPause/Panel/Home"));
         p.Seconds(0.7);
         EXPECT_EQ(p.State(), "Prepare");
         EXPECT_EQ(p.world().time().timeScale, 1.0f);
         EXPECT_EQ(p.OpenPopups(), "");
         // DailyRewardBtn is back in the list, unlike after a finished run, where restart leaves
         // it out.
         EXPECT_EQ(Shown(p), "PlayBtn Header Title DailyRewardBtn MenuButtons");
         EXPECT_TRUE(p.Shown(kSelection));
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT", 0), 0);
         EXPECT_TRUE(Has(p.UiOps(mark), "PauseHome"));
         StartRun(p);
       }},
      {"LeavingARunThroughPauseHomeLogsNoWarning",
       {},
       [](Playthrough& p) {
         StartRun(p);
         p.Seconds(1);
         // Starts here so that messages from the launch and the start of the run do not count.
         // What is tested is the taking down of a run under way.
         lb::test::LogCapture log;
         ASSERT_TRUE(p.Tap("Canvas/PauseBtn"));
         p.Seconds(0.7);
         ASSERT_TRUE(p.Tap("Popups/PopupPause/Panel/Home"));
         // Longer than the popup needs, so that warnings from parts of the run that notice its end
         // late are caught too.
         p.Seconds(1.5);
         EXPECT_EQ(p.State(), "Prepare");
         EXPECT_EQ(log.Count(lb::LogLevel::Warning), 0) << (log.lines.empty() ? "" : log.lines.front());
         StartRun(p);
       }},
      {"APressOnAButtonDuringARunIsNoJump",
       {},
       [](Playthrough& p) {
         StartRun(p);
         p.Seconds(1.5);  // standing: a jump asked for now would be taken
         for (const char* way : {"tap", "space", "pad A"}) {
           SCOPED_TRACE(way);
           // Taken before the pause, so the jump count covers the press that pauses, the one that
           // resumes and the countdown between them.
           const std::size_t mark = p.EventCount();
           const std::string w = way;
           // The first pass uses the pointer alone. The other two pause with a key that is no
           // jump, and resume with Space or the pad's A, which are jump controls during a run.
           if (w == "tap") ASSERT_TRUE(p.Tap("Canvas/PauseBtn"));
           else if (w == "space") p.Press(lb::Key::Escape);
           else p.Press(lb::Key::PadStart);
           p.Seconds(0.7);
           ASSERT_EQ(p.OpenPopups(), "PopupPause");
           if (w == "tap") {
             ASSERT_TRUE(p.Tap("Popups/PopupPause/Panel/Resume"));
           } else {
             // Space and the pad's A act on the button that has the focus, so RESUME must have it
             // before the key goes down.
             ASSERT_TRUE(FocusOn(p, "Resume"));
             p.Hold(w == "space" ? lb::Key::Space : lb::Key::PadA, 10);
           }
           ASSERT_TRUE(p.WaitUntil([&] { return p.world().time().timeScale == 1.0f; }, 4)) << "the run never resumed";
           // A jump remembered during the pause would be carried out in the first frames after the
           // clock starts, so a few are run before counting.
           p.Frames(3);
           EXPECT_TRUE(Has(p.UiOps(mark), "Resume"));
           EXPECT_EQ(JumpsSince(p, mark), 0) << "the press that paused or resumed made the runner jump";
           ASSERT_EQ(p.State(), "Playing");
         }
       }},
      {"RewardedVideoWatchedToItsEndPaysItsCoinsOnce",
       {},
       [](Playthrough& p) {
         lb::test::LogCapture log;
         WatchAdAfterARun(p);
         // Read with the ad already up, as the amount from which the payout is measured.
         const int before = Coins(p);
         EXPECT_TRUE(p.Shown("HouseAd/Card")) << "no promotional video here: the card stands in";
         EXPECT_FALSE(p.Shown("HouseAd/Video"));
         EXPECT_TRUE(MusicMuted());
         // Presses on the game beneath go to the ad, not to the game-over screen.
         ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
         EXPECT_EQ(p.State(), "GameOver");
         p.Seconds(10.0);
         EXPECT_TRUE(p.Shown("HouseAd")) << "the card ended early";
         EXPECT_TRUE(AdResults(p).empty());
         // The card is still up after 10 seconds and has to be gone within the next 6, so its
         // length may change between those bounds without a change here.
         ASSERT_TRUE(p.WaitUntil([&] { return !p.Shown("HouseAd"); }, 6.0)) << "the card never ended";
         EXPECT_EQ(AdResults(p), (std::vector<std::string>{"Finished"}));
         EXPECT_EQ(log.Count("The ad was successfully shown."), 1);
         EXPECT_FALSE(MusicMuted());
         EXPECT_TRUE(p.Shown("Canvas/RewardUI")) << "the reward is the reward screen";
         EXPECT_FALSE(p.Shown("Canvas/WatchAdBtn")) << "one paid video per game over";
         // Being watched to the end does not pay by itself in the same step: the reward screen
         // runs its sequence first, and the coins are compared after it.
         CollectReward(p);
         EXPECT_EQ(Coins(p), before + 50);
         // Time for a second payout to arrive, should both the ad's end and the reward screen's
         // closing pay.
         p.Seconds(2.0);
         EXPECT_EQ(Coins(p), before + 50) << "the reward was paid twice";
         ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
         EXPECT_EQ(p.State(), "Prepare");
       },
       true},
      {"RewardedVideoSkippedAfterFiveSecondsPaysNothing",
       {},
       [](Playthrough& p) {
         WatchAdAfterARun(p);
         const int before = Coins(p);
         // The card's own button opens the maker's other games and leaves the ad up.
         ASSERT_TRUE(p.Tap("HouseAd/Card/CtaBtn"));
         ASSERT_EQ(p.native().Opened().size(), 1u);
         EXPECT_NE(p.native().Opened()[0].find("developer"), std::string::npos) << p.native().Opened()[0];
         EXPECT_TRUE(p.Shown("HouseAd"));
         ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("HouseAd/SkipBtn"); }, 5.5));
         EXPECT_FALSE(p.Shown("HouseAd/SkipWait"));
         ASSERT_TRUE(p.Tap("HouseAd/SkipBtn"));
         p.Frames(1);
         EXPECT_FALSE(p.Shown("HouseAd"));
         EXPECT_EQ(AdResults(p), (std::vector<std::string>{"Skipped"}));
         EXPECT_FALSE(MusicMuted());
         // A reward for a watched video shows its screen as soon as the ad is gone, so nine quiet
         // seconds are ample proof that a skipped one brings none.
         p.Seconds(9.0);
         EXPECT_FALSE(p.Shown("Canvas/RewardUI"));
         EXPECT_EQ(Coins(p), before);
         EXPECT_TRUE(p.Shown("Canvas/WatchAdBtn")) << "a skipped video may be tried again";
         EXPECT_EQ(p.State(), "GameOver");
       },
       true},
      {"TheSkipButtonIsNotThereForTheFirstFiveSeconds",
       {},
       [](Playthrough& p) {
         WatchAdAfterARun(p);
         EXPECT_FALSE(p.Shown("HouseAd/SkipBtn"));
         ASSERT_TRUE(p.Shown("HouseAd/SkipWait"));
         // The label counts whole seconds still to wait: 5 at the start and 5 - 4 = 1 after four
         // seconds.
         EXPECT_EQ(p.TextOf("HouseAd/SkipWait/Label"), "SKIP IN 5");
         p.Seconds(4.0);
         EXPECT_EQ(p.TextOf("HouseAd/SkipWait/Label"), "SKIP IN 1");
         // Where the button will be, and the back key: neither ends the ad yet, and the back key
         // does not reach the game-over screen beneath.
         ASSERT_TRUE(p.Tap("HouseAd/SkipWait"));
         p.Press(lb::Key::Escape);
         p.Frames(2);
         EXPECT_TRUE(p.Shown("HouseAd"));
         EXPECT_FALSE(p.Shown("HouseAd/SkipBtn"));
         EXPECT_TRUE(AdResults(p).empty());
         EXPECT_EQ(p.State(), "GameOver");
         ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("HouseAd/SkipBtn"); }, 1.0)) << "no skip button after 5 s";
         // Once the button is there the back key is the button, and only the ad hears it.
         p.Press(lb::Key::Escape);
         p.Frames(1);
         EXPECT_FALSE(p.Shown("HouseAd"));
         EXPECT_EQ(AdResults(p), (std::vector<std::string>{"Skipped"}));
         EXPECT_EQ(p.State(), "GameOver") << "the back key also restarted under the ad";
         EXPECT_TRUE(p.Shown("Canvas/RestartBtn"));
       },
       true},
      {"PromotionalVideoServesTheRewardedAdOnceDownloaded",
       {},
       [](Playthrough& p) {
         // What the download leaves: a real video (the intro's, which the window's decoder
         // reads), with its length beside it for the headless player that only keeps time.
         const std::filesystem::path intro = IntroVideo();
         ASSERT_FALSE(intro.empty()) << "the generated intro video is missing";
         // Copied in while the game runs and before the ad is opened, so the ad has to look for
         // the file when it is needed and not just at launch.
         std::filesystem::copy_file(intro, p.dir() / "videoFile.mp4");
         { std::ofstream(p.dir() / "videoFile.mp4.length") << "3"; }
         WatchAdAfterARun(p);
         const int before = Coins(p);
         EXPECT_TRUE(p.Shown("HouseAd/Video"));
         EXPECT_FALSE(p.Shown("HouseAd/Card"));
         ASSERT_FALSE(p.events().Named("video").empty());
         EXPECT_EQ(p.events().Named("video").back()["op"], "play");
         // The 3 comes from the length file written above, which shows that the countdown follows
         // the video and not the card.
         EXPECT_EQ(p.TextOf("HouseAd/Time"), "REWARD IN 3");
         ASSERT_TRUE(p.WaitUntil([&] { return !p.Shown("HouseAd"); }, 4.0)) << "the video's ad never ended";
         EXPECT_EQ(AdResults(p), (std::vector<std::string>{"Finished"}));
         CollectReward(p);
         EXPECT_EQ(Coins(p), before + 50);
       },
       true},
      {"PromotionalVideoIsFetchedAtStartAndPlaysInTheNextAd",
       {},
       [](Playthrough& p) {
         const std::filesystem::path intro = IntroVideo();
         ASSERT_FALSE(intro.empty()) << "the generated intro video is missing";
         std::ifstream in(intro, std::ios::binary);
         // The extra parentheses around the first iterator are needed: without them the line would
         // declare a function. The stream is opened as binary so that the bytes, and the size
         // compared later, are those of the file.
         const std::string video((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         // The handler keeps a reference to `video`, so the string has to be declared before the
         // server and outlive it.
         LoopbackServer server([&video](const LoopbackServer::Connection& c) {
           c.Send(LoopbackServer::Answer(200, video, "Content-Type: video/mp4\r\n"));
         });
         // The maker's server configured, and the game started again: the download starts by
         // itself while the player is on the start screen.
         p.SetSettings({{"promoVideo", {{"url", server.Url("/promo/videoFile.mp4")}}}});
         // The server's address is known only once it runs, so it cannot stand in the row's own
         // settings. It is set here, and the relaunch makes the game read it.
         p.Relaunch();
         const std::filesystem::path stored = p.dir() / "videoFile.mp4";
         ASSERT_TRUE(p.WaitUntil([&] { return std::filesystem::is_regular_file(stored); }, 10.0))
             << "the promotional video was not downloaded";
         // The full size, and no ".part" file beside it, show that the download was finished under
         // another name and not left half done under this one.
         EXPECT_EQ(std::filesystem::file_size(stored), video.size());
         EXPECT_FALSE(std::filesystem::exists(p.dir() / "videoFile.mp4.part"));
         // One request for one download; the same count is checked again at the end.
         ASSERT_EQ(server.Requests().size(), 1u);
         // Headless the player only keeps time: the length the window's decoder would read.
         { std::ofstream(p.dir() / "videoFile.mp4.length") << "3"; }
         WatchAdAfterARun(p);
         EXPECT_TRUE(p.Shown("HouseAd/Video")) << "the ad after the download still shows the card";
         EXPECT_FALSE(p.Shown("HouseAd/Card"));
         ASSERT_TRUE(p.WaitUntil([&] { return !p.Shown("HouseAd"); }, 4.0)) << "the video's ad never ended";
         EXPECT_EQ(AdResults(p), (std::vector<std::string>{"Finished"}));
         // A later start plays the stored copy and asks the server nothing.
         p.Relaunch();
         // Gives a needless second download time to reach the server before the requests are
         // counted.
         p.Seconds(1.0);
         EXPECT_EQ(server.Requests().size(), 1u);
       },
       true},
      {"FailedRewardedVideoPaysNothingAndGivesTheMusicBack",
       {},
       [](Playthrough& p) {
         lb::test::LogCapture log;
         // Just the rewarded placement is ready. The ad stays up until the test ends it, so the
         // muted music can be checked in between.
         ScriptedAds ads({"rewardedVideo"});
         StartRun(p);
         LoseRun(p);
         const int before = Coins(p);
         ASSERT_TRUE(p.Tap("Canvas/WatchAdBtn"));
         ASSERT_EQ(ads.service.shown(), (std::vector<std::string>{"rewardedVideo"}));
         EXPECT_TRUE(MusicMuted());
         // Ends the ad with a failure, which a house ad gives no way to bring about. True means
         // that an ad was up to be ended.
         ASSERT_TRUE(ads.service.End(lb::AdShowResult::Failed));
         p.Frames(1);
         EXPECT_EQ(log.Count("The ad failed to be shown."), 1);
         EXPECT_EQ(AdResults(p), (std::vector<std::string>{"Failed"}));
         EXPECT_FALSE(MusicMuted());
         p.Seconds(9.0);
         EXPECT_FALSE(p.Shown("Canvas/RewardUI"));
         EXPECT_EQ(Coins(p), before);
         EXPECT_TRUE(p.Shown("Canvas/WatchAdBtn"));
       }},
      {"FourthGameOverPutsUpAPlainHouseAdThatClosesAtOnce",
       {{"GAMEOVER_COUNT", 3}},
       [](Playthrough& p) {
         StartRun(p);
         LoseRun(p);
         ASSERT_TRUE(p.Shown("HouseAd")) << "no ad at the fourth game over";
         EXPECT_TRUE(p.Shown("HouseAd/CloseBtn")) << "a plain ad closes at once";
         EXPECT_FALSE(p.Shown("HouseAd/SkipWait"));
         // Muting goes with the rewarded video; an ad that comes up by itself and can be closed at
         // once does without it.
         EXPECT_FALSE(MusicMuted()) << "a plain ad leaves the music alone";
         p.Seconds(1.5);
         ASSERT_TRUE(p.Tap("HouseAd/CloseBtn"));
         p.Frames(1);
         EXPECT_FALSE(p.Shown("HouseAd"));
         EXPECT_TRUE(AdResults(p).empty()) << "a plain ad reports to nobody";
         ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
         EXPECT_EQ(p.State(), "Prepare");
         // The fifth game over is off the cadence.
         StartRun(p);
         LoseRun(p);
         // 3 stored and two lost runs make 5: the ad came at 4 and must not come again at the next
         // one.
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT", 0), 5);
         EXPECT_FALSE(p.Shown("HouseAd"));
       },
       true},
      {"FourthGameOverPutsUpNoHouseAdWithAdsRemoved",
       {{"GAMEOVER_COUNT", 3}, {"RemovedAds", 1}},
       [](Playthrough& p) {
         lb::test::LogCapture log;
         StartRun(p);
         LoseRun(p);
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT", 0), 4);
         EXPECT_FALSE(p.Shown("HouseAd"));
         // The log line proves that the ad's turn did come and was dropped because of the flag.
         // Without it, a missing ad could also mean that the count was wrong.
         EXPECT_EQ(log.Count("Removed Ads"), 1);
         // The flag is about game-over ads: the video the player asks for is still there.
         EXPECT_EQ(Shown(p),
                   "Header Score NewBestScore GameOverPanel RestartBtn WatchAdBtn DailyRewardBtn MenuButtons");
         ASSERT_TRUE(p.Tap("Canvas/WatchAdBtn"));
         EXPECT_TRUE(p.Shown("HouseAd"));
       },
       true},
      {"FourthGameOverShowsTheGameOverAd",
       {{"GAMEOVER_COUNT", 3}},
       [](Playthrough& p) {
         ScriptedAds ads({"video", "rewardedVideo"});
         StartRun(p);
         LoseRun(p);
         // Both placements are ready, and the plain one is taken. The flow where "video" is
         // missing shows the fallback to the rewarded one.
         EXPECT_EQ(ads.service.shown(), (std::vector<std::string>{"video"}));
         EXPECT_FALSE(MusicMuted()) << "a plain video leaves the music alone";
       }},
      {"TheGameOverAdAndTheRatingWaitForTheGameOverScreen",
       {{"GAMEOVER_COUNT", 11}},
       [](Playthrough& p) {
         ScriptedAds ads({"video", "rewardedVideo"});
         // The 12th game over: the ad's turn, once the player has seen the score.
         StartRun(p);
         ASSERT_TRUE(p.WaitUntil([&] { return p.State() == "GameOver"; }, 240));
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT", 0), 12) << "the count is the game over's, at once";
         // Half a second at 30 frames a second: well after the death and well before the
         // arrangement that comes at one second.
         p.Frames(15);
         EXPECT_TRUE(p.Shown("Canvas/GameOverPanel"));
         EXPECT_TRUE(ads.service.shown().empty()) << "the ad covered the score the moment the runner died";
         ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RestartBtn"); }, 2));
         EXPECT_EQ(ads.service.shown(), (std::vector<std::string>{"video"}));
         p.Seconds(1.5);
         EXPECT_EQ(ads.service.shown().size(), 1u) << "one game over, one ad";
         ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
         // The 13th: the rating popup, likewise with the game-over screen.
         StartRun(p);
         ASSERT_TRUE(p.WaitUntil([&] { return p.State() == "GameOver"; }, 240));
         p.Frames(15);
         EXPECT_EQ(p.OpenPopups(), "") << "the rating popup came before the score was seen";
         ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RestartBtn"); }, 2));
         p.Seconds(0.7);
         EXPECT_EQ(p.OpenPopups(), "PopupRateUs");
         // Still the one ad of the 12th game over: the 13th has the rating popup and no ad of its
         // own.
         EXPECT_EQ(ads.service.shown().size(), 1u);
       }},
      {"FourthGameOverShowsNoAdWithAdsRemoved",
       {{"GAMEOVER_COUNT", 3}, {"RemovedAds", 1}},
       [](Playthrough& p) {
         ScriptedAds ads({"video", "rewardedVideo"});
         StartRun(p);
         LoseRun(p);
         EXPECT_TRUE(ads.service.shown().empty());
         EXPECT_EQ(p.prefs().GetInt("GAMEOVER_COUNT"), 4);
       }},
      {"GameOverAdFallsBackToTheRewardedVideoWithTheMusicMutedUntilItEnds",
       {{"GAMEOVER_COUNT", 3}},
       [](Playthrough& p) {
         ScriptedAds ads({"rewardedVideo"});
         StartRun(p);
         LoseRun(p);
         // "video" is not ready, so the game over asks for the rewarded placement instead.
         ASSERT_EQ(ads.service.shown(), (std::vector<std::string>{"rewardedVideo"}));
         EXPECT_TRUE(MusicMuted());
         // The mute has to last until End is called, not for a fixed time, so the music is looked
         // at again a second later.
         p.Seconds(1.0);
         EXPECT_TRUE(MusicMuted()) << "the music came back while the ad was up";
         ASSERT_TRUE(ads.service.End(lb::AdShowResult::Finished));
         p.Frames(1);
         EXPECT_FALSE(MusicMuted());
         EXPECT_TRUE(p.Tap("Canvas/RestartBtn"));
       }},
      // ---- The looks: each where a player meets it ----
      {"TheKeyboardFocusIsARingInTheAccentAroundTheButtonAtItsOwnSize",
       {},
       [](Playthrough& p) {
         const std::string button = "Canvas/MenuButtons/SettingsBtn";
         const auto rect = RectOf(p, button);
         ASSERT_TRUE(rect);
         // Just outside the button's left edge, at its middle: the ring's place.
         const glm::ivec2 ring(int(rect->topLeft.x) - 4, int(rect->Center().y));
         glm::ivec3 before{0}, after{0};
         // Takes the background's colour before anything has the focus. The result also tells the
         // two cases apart: headless there is no picture to read from.
         const bool window = p.Pixel(ring, before);
         // Presses the key until the named button has the focus, eight times at most, and presses
         // nothing when it is already there.
         auto focusBy = [&](lb::Key key, const char* name) {
           for (int i = 0; i < 8; ++i) {
             const lb::GameObject* f = p.world().interface().FocusedElement();
             if (f && f->name() == name) return;
             p.Press(key);
           }
         };
         // Two legs: down into the menu row first, then left along it to the button under test.
         focusBy(lb::Key::Down, "LeaderboardBtn");
         focusBy(lb::Key::Left, "SettingsBtn");
         // Compares the objects themselves, because an element of the same name could exist
         // elsewhere in the interface.
         ASSERT_EQ(p.world().interface().FocusedElement(), p.Find(button));
         // The ring is drawn with the next frame, so one has to pass before the pixels are read.
         p.Frames(1);
         if (const char* shot = std::getenv("LB_FOCUS_SHOT"); shot && *shot) p.Screenshot(shot);
         if (!window) return;  // headless draws nothing to look at
         ASSERT_TRUE(p.Pixel(ring, after));
         // The accent cyan (0.2, 0.85, 1.0) where the background was.
         EXPECT_LT(after.r, 120) << "no ring beside the focused button";
         // On a scale of 255 the accent is about 51, 217 and 255. The limits of 120, 170 and 200
         // leave room for blending at the ring's edge.
         EXPECT_GT(after.g, 170);
         EXPECT_GT(after.b, 200);
         EXPECT_NE(before, after);
         // The button itself keeps its size: its own colour stays inside its edge.
         glm::ivec3 inside{0};
         // 12 pixels inside the left edge. A ring drawn by enlarging or recolouring the button
         // would show its colour here.
         ASSERT_TRUE(p.Pixel(glm::ivec2(int(rect->topLeft.x) + 12, int(rect->Center().y)), inside));
         EXPECT_LT(inside.g, 150) << "the button's face turned into the ring's colour";
       }},
      {"TheFewerFlashesPillIsGreenWhenOnAndGreyWhenOff",
       {},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SettingsBtn");
         const std::string pill = "Canvas/SettingsUI/Panel/FlashingBtn";
         EXPECT_EQ(p.TextOf(pill + "/Label"), "OFF");
         EXPECT_EQ(ColorOf(p, pill), kPillOff);
         TapAndSettle(p, pill);
         // The word and the colour are both checked after each press, since one could change
         // without the other.
         EXPECT_EQ(p.TextOf(pill + "/Label"), "ON");
         EXPECT_EQ(ColorOf(p, pill), kPillOn) << "ON looks like OFF";
         if (const char* shot = std::getenv("LB_SWITCHES_SHOT"); shot && *shot) p.Screenshot(shot);
         TapAndSettle(p, pill);
         EXPECT_EQ(ColorOf(p, pill), kPillOff);
       }},
      {"TheDailyButtonPulsesWhenReadyAndTurnsGreyWithItsCountdown",
       {},
       [](Playthrough& p) {
         const std::string daily = "Canvas/DailyRewardBtn";
         EXPECT_EQ(p.TextOf(daily + "/Caption"), "GRAB YOUR REWARD!");
         // Taken over a whole second, so that the pulse's peak falls within the frames looked at
         // wherever it starts.
         EXPECT_GT(LargestScale(p, daily, 1.0), 1.03f) << "a reward ready to take does not pulse";
         const glm::vec4 ready = ColorOf(p, daily);
         TapAndSettle(p, daily);
         // The reward screen: its close line only once a tap closes it, clear of the countdown.
         EXPECT_FALSE(p.Shown("Canvas/RewardUI/Hint")) << "TAP TO CLOSE while a tap closes nothing";
         ASSERT_TRUE(p.WaitUntil([&] { return p.Shown("Canvas/RewardUI/Congrats"); }, 20));
         EXPECT_FALSE(p.Shown("Canvas/RewardUI/Hint"));
         p.Seconds(3.2);
         ASSERT_TRUE(p.Shown("Canvas/RewardUI/Hint")) << "no TAP TO CLOSE once a tap closes";
         const auto hint = RectOf(p, "Canvas/RewardUI/Hint"), button = RectOf(p, daily);
         ASSERT_TRUE(hint && button);
         EXPECT_FALSE(RectsOverlap(*hint, *button)) << "TAP TO CLOSE lies over the countdown";
         if (const char* shot = std::getenv("LB_REWARD_SHOT"); shot && *shot) p.Screenshot(shot);
         TapAndSettle(p, "Canvas/RewardUI/Backdrop");
         ASSERT_FALSE(p.Shown("Canvas/RewardUI"));
         EXPECT_EQ(p.TextOf(daily + "/Caption").rfind("REWARD IN ", 0), 0u);
         EXPECT_LT(LargestScale(p, daily, 1.0), 1.001f) << "a button that pays nothing still pulses";
         const glm::vec4 waiting = ColorOf(p, daily);
         EXPECT_NE(waiting, ready) << "the countdown looks like a reward ready to take";
         // Red and blue close together is what counts as grey here: 0.42 and 0.5 differ by 0.08
         // and would pass, while a strong colour would not.
         EXPECT_NEAR(waiting.r, waiting.b, 0.1f) << "the waiting button is not grey";
         if (const char* shot = std::getenv("LB_DAILY_SHOT"); shot && *shot) p.Screenshot(shot);
       }},
      {"ABoughtCharacterShowsNoPriceAndALockedOneItsOwnColoursDarkWithALock",
       {{"KORVA_COINS", 140}},
       [](Playthrough& p) {
         ASSERT_TRUE(SwipeTo(p, 1));
         const std::string ui = "CharacterSelection/UI/";
         // Affordable but locked: darkened, not a black silhouette, and the lock on it.
         EXPECT_EQ(CopyTint(1), kLocked);
         // A second locked character that is not in front shows that the dark tint goes with
         // ownership and not with being the current one.
         EXPECT_EQ(CopyTint(2), kLocked);
         EXPECT_EQ(CopyTint(0), glm::vec3(1.0f)) << "the free runner is drawn as it is";
         EXPECT_TRUE(p.Shown(ui + "LockImage")) << "a locked character shows no lock";
         EXPECT_TRUE(p.Shown(ui + "PriceText"));
         ASSERT_TRUE(p.Tap("Canvas/PlayBtn"));
         p.Frames(2);
         ASSERT_EQ(p.prefs().GetInt("NINJA", 0), 1);
         EXPECT_TRUE(p.Shown(ui + "SelectButton"));
         EXPECT_FALSE(p.Shown(ui + "PriceText")) << "a price under SELECTED for a bought character";
         EXPECT_FALSE(p.Shown(ui + "PriceImg"));
         EXPECT_FALSE(p.Shown(ui + "LockImage"));
         // The purchase has to change the tint of the copy already on the carousel, with no
         // relaunch in between.
         EXPECT_EQ(CopyTint(1), glm::vec3(1.0f));
       }},
      {"ASongTooDearSaysNotEnoughCoinsAndTheChosenOneSaysSelected",
       {{"KORVA_COINS", 300}},
       [](Playthrough& p) {
         TapAndSettle(p, "Canvas/MenuButtons/SongsBtn");
         const std::string rows = "Popups/PopupSongs/Panel/Song";
         EXPECT_EQ(p.TextOf(rows + "0/Choose/Label"), "SELECTED");
         EXPECT_FALSE(p.Shown(rows + "0/NotEnoughCoins"));
         // The row is locked but within reach, so it offers UNLOCK without the message.
         EXPECT_FALSE(p.Shown(rows + "1/NotEnoughCoins")) << "250 coins of 300 is not too dear";
         EXPECT_TRUE(p.Shown(rows + "2/NotEnoughCoins")) << "a song too dear does not say so";
         EXPECT_EQ(p.TextOf(rows + "2/NotEnoughCoins"), "NOT ENOUGH COINS");
         if (const char* shot = std::getenv("LB_SONGS_SHOT"); shot && *shot) p.Screenshot(shot);
         TapAndSettle(p, rows + "1/Unlock");
         ASSERT_EQ(p.prefs().GetInt("Unlockedhangersong1", 0), 1);
         // Buying a song does not choose it; song 0 stays selected until CHOOSE is pressed.
         EXPECT_EQ(p.TextOf(rows + "1/Choose/Label"), "CHOOSE");
         // The purchase leaves 300 - 250 = 50 coins, less than this song's price. The message must
         // go all the same, as it belongs to songs still locked.
         EXPECT_FALSE(p.Shown(rows + "1/NotEnoughCoins"));
         EXPECT_TRUE(p.Shown(rows + "2/NotEnoughCoins"));
       }},
      // ---- The share panel of the game-over screen ----
      {"ShareFromGameOverSendsTheDeathPictureWithTheShareMessage",
       {},
       [](Playthrough& p) {
         OpenSharePanel(p);
         EXPECT_TRUE(p.Shown(kShare + "Container/StaticImage"));
         EXPECT_FALSE(p.Shown(kShare + "Container/NoImageMsg")) << "the death picture did not reach the panel";
         const auto* image = p.Find(kShare + "Container/StaticImage")->GetComponent<lb::Image>();
         ASSERT_TRUE(image && image->picture) << "the preview shows no picture";
         // Read from the score manager, as a source apart from the panel's text and the shared
         // message, which are both compared with it below.
         const int score = Marvolt::ScoreManager::Instance()->Score();
         if (const char* shot = std::getenv("LB_SHARE_SHOT"); shot && *shot) p.Screenshot(shot);
         ASSERT_TRUE(p.Tap(kShare + "Toolbar/ShareNowBtn"));
         p.Frames(1);
         const auto shares = p.native().Calls("share");
         ASSERT_EQ(shares.size(), 1u);
         EXPECT_EQ(shares[0].share.composer, "sheet");
         EXPECT_TRUE(shares[0].hadPicture);
         // The game's own name and the score the game-over panel shows, no placeholder.
         EXPECT_EQ(p.TextOf("Canvas/GameOverPanel/GameOverScore"), std::to_string(score));
         const std::string message = "Awesome! I've just scored " + std::to_string(score) + " in Lanebeat! #Lanebeat";
         EXPECT_EQ(shares[0].share.text, message);
         EXPECT_EQ(p.events().Named("share").back()["text"], message);
         ASSERT_TRUE(p.Tap(kShare + "Toolbar/CloseShareBtn"));
         p.Frames(1);
         EXPECT_FALSE(p.Shown("Canvas/ShareUI"));
         EXPECT_TRUE(p.Tap("Canvas/RestartBtn")) << "the closed panel still covers the restart button";
       }},
      {"ShareFormatSwitchShowsTheClipStateAndBackAndTheNextShareThePictureAlone",
       {},
       [](Playthrough& p) {
         OpenSharePanel(p);
         ASSERT_TRUE(p.Tap(kShare + "Toolbar/FormatBtn"));
         p.Frames(2);
         EXPECT_TRUE(p.Shown(kShare + "Container/ClipPlayer"));
         EXPECT_TRUE(p.Shown(kShare + "Container/NoClipMsg"));
         EXPECT_FALSE(p.Shown(kShare + "Container/StaticImage"));
         // Pressed in the clip format on purpose: with no clip there is nothing to hand over, and
         // the picture must not be sent in its place.
         ASSERT_TRUE(p.Tap(kShare + "Toolbar/ShareNowBtn"));
         EXPECT_TRUE(p.native().Calls("share").empty()) << "there is no clip to share";
         ASSERT_TRUE(p.Tap(kShare + "Toolbar/FormatBtn"));
         p.Frames(2);
         EXPECT_TRUE(p.Shown(kShare + "Container/StaticImage"));
         EXPECT_FALSE(p.Shown(kShare + "Container/ClipPlayer"));
         EXPECT_FALSE(p.Shown(kShare + "Container/NoClipMsg")) << "the clip's message stayed over the picture";
         // The next game over's share shows its picture alone.
         ASSERT_TRUE(p.Tap(kShare + "Toolbar/CloseShareBtn"));
         p.Frames(1);
         // OpenSharePanel begins with a new run, so the game has to be back on the start screen
         // first.
         ASSERT_TRUE(p.Tap("Canvas/RestartBtn"));
         OpenSharePanel(p);
         p.Frames(2);
         EXPECT_TRUE(p.Shown(kShare + "Container/StaticImage"));
         EXPECT_FALSE(p.Shown(kShare + "Container/NoImageMsg"));
         EXPECT_FALSE(p.Shown(kShare + "Container/NoClipMsg")) << "the clip's message came back on the next share";
       }},
      {"WithoutThePremiumFeaturesTheGameOverOffersNoShare",
       {},
       [](Playthrough& p) {
         // Switched off on the running game before the run, so that the game-over screen is
         // arranged without the feature.
         Marvolt::PremiumFeaturesManager::Instance()->enablePremiumFeatures = false;
         StartRun(p);
         LoseRun(p);
         EXPECT_TRUE(p.Shown("Canvas/GameOverPanel"));
         EXPECT_FALSE(p.Shown("Canvas/GameOverPanel/ShareScoreBtn"));
         EXPECT_FALSE(p.Shown("Canvas/ShareUI"));
       }},
      {"SharePanelBackdropClosesIt",
       {},
       [](Playthrough& p) {
         OpenSharePanel(p);
         // For the picture of the plain game-over screen the share panel is closed, and then
         // opened again so that the backdrop test goes on from the same state with or without a
         // screenshot.
         if (const char* shot = std::getenv("LB_GAMEOVER_SHOT"); shot && *shot) {
           ASSERT_TRUE(p.Tap(kShare + "Toolbar/CloseShareBtn"));
           p.Frames(1);
           p.Screenshot(shot);
           ASSERT_TRUE(p.Tap("Canvas/GameOverPanel/ShareScoreBtn"));
           p.Frames(2);
         }
         p.TapAt({10.0f, 10.0f});
         p.Frames(1);
         EXPECT_FALSE(p.Shown("Canvas/ShareUI"));
         EXPECT_EQ(p.State(), "GameOver");
       }},
      {"SharePanelLinksOpenTheStoreSocialPagesAndMail",
       {},
       [](Playthrough& p) {
         OpenSharePanel(p);
         const auto* info = Marvolt::AppInfo::Instance();
         const auto* brisko = Marvolt::BriskoMaster::Instance();
         // A position in the list of opened addresses, so that the four links are compared without
         // whatever was opened before them.
         const std::size_t mark = p.native().Opened().size();
         for (const char* b : {"StoreBtn", "FacebookBtn", "TwitterBtn", "MailBtn"})
           ASSERT_TRUE(p.Tap(kShare + "Links/" + b)) << b;
         // The order of the addresses is the order of the taps above; a link that opened nothing,
         // or two pages, would shift the rest and fail.
         EXPECT_EQ(OpenedSince(p, mark),
                   (std::vector<std::string>{"https://play.google.com/store/apps/details?id=" +
                                                 Marvolt::Utilities::EscapeURL(brisko->storeApplicationId),
                                             info->FACEBOOK_LINK, info->TWITTER_LINK,
                                             Marvolt::Utilities::ContactUsAddress()}));
         // The expected addresses come from the same objects the buttons use, so the comparison
         // alone would also accept an empty or garbled one. These two checks look at the form of
         // the address itself.
         EXPECT_TRUE(info->FACEBOOK_LINK.starts_with("https://"));
         EXPECT_TRUE(Marvolt::Utilities::ContactUsAddress().starts_with("mailto:"));
       }},
      {"OnAnIPhoneTheStoreButtonOpensTheIPhoneStore",
       {},
       [](Playthrough& p) {
         OpenSharePanel(p);
         const std::size_t mark = p.native().Opened().size();
         ASSERT_TRUE(p.Tap(kShare + "Links/StoreBtn"));
         EXPECT_EQ(OpenedSince(p, mark),
                   (std::vector<std::string>{
                       "https://apps.apple.com/app/id" +
                       Marvolt::Utilities::EscapeURL(Marvolt::BriskoMaster::Instance()->storeApplicationId)}));
       },
       false,
       {{"platform", "ios"}}},
  };
  return flows;
}

// The parameter of one test case. It holds the flow's index in FlowTable and not the flow itself,
// which keeps it small to copy and leaves one table for all cases.
struct Case {
  std::size_t flow;
  bool window;
};

// Needs no members: the Playthrough lives in the test's body, so each case starts a game of its
// own.
class Flows : public ::testing::TestWithParam<Case> {};

// Turns a row into launch options, starts the game and hands it to the row's steps. The options
// have to be complete before the Playthrough is made from them, and Ready has to be asked before
// Launch.
TEST_P(Flows, Play) {
  const Flow& flow = FlowTable()[GetParam().flow];
  PlayOptions o;
  o.window = GetParam().window;
  o.ints = flow.stored;
  o.houseAds = flow.houseAds;
  o.settings = flow.settings;
  Playthrough p(o);
  std::string why;
  // A window case on a machine without a display is skipped with the reason that Ready wrote into
  // `why`, and so does not count as a failure.
  if (!p.Ready(why)) GTEST_SKIP() << why;
  p.Launch();
  flow.play(p);
}

// Pairs each flow with both ways of running, the headless ones first: three flows would give
// indices 0, 1, 2 headless and then 0, 1, 2 in the window.
std::vector<Case> AllCases() {
  std::vector<Case> out;
  for (bool window : {false, true})
    for (std::size_t i = 0; i < FlowTable().size(); ++i) out.push_back({i, window});
  return out;
}

// Names each case after its way of running and its flow, for example
// Screens/Flows.Play/Headless_StartScreenAtLaunch, so that one flow can be picked with gtest's
// filter. gtest requires these names to be unique, and the prefix keeps the two cases of a flow
// apart.
INSTANTIATE_TEST_SUITE_P(Screens, Flows, ::testing::ValuesIn(AllCases()), [](const auto& test) {
  return std::string(test.param.window ? "Window_" : "Headless_") + FlowTable()[test.param.flow].name;
});

}  // namespace
}  // namespace lbtest
