// The share panel and the death capture: the share message, the format switch's previews, the
// share button's log-only answer, and captures that reuse one picture.
#include "ServicesFixture.h"

#include "course/PlayerController.h"
#include "services/ScreenshotSharer.h"
#include "services/ShareUIController.h"
#include "ui/UIManager.h"

namespace lbtest {
namespace {

using Marvolt::ShareUIController;

// Checks the share panel from its message to its previews, and the picture taken when the player
// dies. The message tests call one static function that fills in the score, name and tag. The
// panel tests build a panel that stays inactive until its parts and picture are set, then switch
// it on and read which parts are active. The capture test replaces the screen read-back with a
// counter and raises the death event itself.
TEST(ShareMessage, FillsScoreNameAndTagEverywhere) {
  EXPECT_EQ(ShareUIController::ConstructShareMessage(Marvolt::ScreenshotSharer::kDefaultShareMessage, 42, "Vev Ade"),
            "Awesome! I've just scored 42 in Vev Ade! #VevAde");
  // The tag drops the spaces of the name and the plain name keeps them: " A b " gives "#Ab" but "
  // A b ". Both score marks are replaced, not just the first.
  EXPECT_EQ(ShareUIController::ConstructShareMessage("[score]/[score] [#AppName][AppName]", 7, " A b "),
            "7/7 #Ab A b ");
  EXPECT_EQ(ShareUIController::ConstructShareMessage("[AppName]", 0, "[AppName]"), "[AppName]");  // no endless loop
}

class SharePanel : public ServicesFixture {
protected:
  ShareUIController& MakePanel() {
    lb::GameObject* panel = world->CreateGameObject("Share");
    // The panel is off while it is put together, so the controller is not enabled before its
    // references are filled.
    panel->SetActive(false);
    auto* c = panel->AddComponent<ShareUIController>();
    for (auto [name, ref] : {std::pair{"NoImage", &c->noImageMsg},
                             {"Still", &c->staticImage},
                             {"Clip", &c->clipPlayer},
                             {"NoClip", &c->noClipMsg},
                             {"Toolbar", &c->toolbar}})
      *ref = world->CreateGameObject(name, panel->transform());
    return *c;
  }
  // Reads the object's own flag, whatever its parents are, so it also works for parts of a panel
  // that is off.
  bool Shown(const lb::Ref<lb::GameObject>& o) { return o.Get()->activeSelf(); }
};

TEST_F(SharePanel, SwitchingToTheClipShowsTheNoClipMessageAndBackShowsTheStill) {
  ShareUIController& c = MakePanel();
  // 2 by 2 pixels of three bytes make the 12. The panel is given only the address, so the picture
  // must outlive its use.
  lb::Picture shot{2, 2, std::vector<uint8_t>(12, 9)};
  c.ImgTex = &shot;
  c.gameObject()->SetActive(true);
  EXPECT_TRUE(Shown(c.staticImage));
  EXPECT_FALSE(Shown(c.noImageMsg));
  c.SwitchFormat();
  EXPECT_TRUE(Shown(c.clipPlayer));
  EXPECT_FALSE(Shown(c.staticImage));
  // The message is not there at the switch itself; it appears within the next two frames.
  EXPECT_FALSE(Shown(c.noClipMsg));
  Frame(2);
  EXPECT_TRUE(Shown(c.noClipMsg));
  c.SwitchFormat();
  EXPECT_TRUE(Shown(c.staticImage));
  EXPECT_FALSE(Shown(c.clipPlayer));
}

TEST_F(SharePanel, WithoutAPictureThePanelSaysSoAndTheShareButtonPostsNothing) {
  ShareUIController& c = MakePanel();
  c.gameObject()->SetActive(true);
  EXPECT_TRUE(Shown(c.noImageMsg));
  c.Share();
  EXPECT_TRUE(events.Named("share").empty());
  // The button must leave no trace with the native services either, not even a refused call.
  EXPECT_TRUE(native.calls.empty());
}

TEST_F(ServicesFixture, EachDeathCapturesIntoTheSamePictureUnlessSharingIsOff) {
  int reads = 0;
  lb::SetScreenReadBack([&](lb::Picture& p) {
    ++reads;
    // 4 by 2 pixels of three bytes make 24, each holding the number of the read, so any byte tells
    // which capture it came from.
    p = lb::Picture{4, 2, std::vector<uint8_t>(24, uint8_t(reads))};
    return true;
  });
  world->CreateGameObject("Premium")->AddComponent<Marvolt::PremiumFeaturesManager>();
  auto* shots = world->CreateGameObject("Shots")->AddComponent<Marvolt::ScreenshotSharer>();
  Frame();
  Marvolt::PlayerController::PlayerDied.Raise();
  // A frame after each death lets its capture finish before the next one.
  Frame();
  Marvolt::PlayerController::PlayerDied.Raise();
  Frame();
  EXPECT_EQ(shots->captures, 2);
  EXPECT_EQ(shots->CapturedScreenshot.width, 4);
  EXPECT_EQ(shots->CapturedScreenshot.rgb[0], 2);  // the newest
  shots->disableSharing = true;
  Marvolt::PlayerController::PlayerDied.Raise();
  Frame();
  // Counts the reads themselves, so this would also notice a screen that was read and then thrown
  // away.
  EXPECT_EQ(reads, 2);
  // The read-back is set globally and refers to the local counter, so it is taken out before the
  // counter goes.
  lb::SetScreenReadBack({});
}

}  // namespace
}  // namespace lbtest
