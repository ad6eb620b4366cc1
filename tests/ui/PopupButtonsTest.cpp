// The popups of the real game scene as a player meets them: opened from their menu buttons and
// closed by each of their own buttons, all by presses at the buttons' on-screen rectangles;
// the rate-us popup that opens over the game-over screen at the 13th game over; and every
// button of every popup template acting on its own copy, never on the template's master.
#include "support/GameFixture.h"

#include "course/PlayerController.h"
#include "platform/Interface.h"
#include "services/BriskoMaster.h"
#include "support/LogCapture.h"
#include "support/ScreenPress.h"
#include "ui/PopupManager.h"

#include <filesystem>

using namespace lb;
using namespace Marvolt;

namespace {

class PopupButtons : public lbtest::GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    Load();
    Frame();
  }
  /// The newest popup under the popup manager, or nullptr.
  GameObject* OpenPopup() {
    Transform* manager = PopupManager::Instance()->transform();
    return manager->childCount() ? manager->GetChild(manager->childCount() - 1)->gameObject() : nullptr;
  }
  /// A press and release at `at`, then time for what it opened or closed to finish moving.
  void TapAt(glm::vec2 at) {
    test::TapAt(input, at, [this] { Frame(); });
    Frame(20);
  }
  void Press(GameObject* o) {
    test::Press(*world, input, o, [this] { Frame(); });
    Frame(20);
  }
  void Press(const std::string& path) {
    SCOPED_TRACE(path);
    Press(world->Find(path));
  }
  /// Taps a popup's backdrop beside its panel, as a player closing it by tapping outside does.
  void PressBackdrop(GameObject* popup) {
    auto panel = world->interface().ScreenRect(*popup->transform()->Find("Panel")->gameObject());
    ASSERT_TRUE(panel.has_value());
    const glm::vec2 screen(world->ScreenSize());
    ASSERT_GT(screen.y - (panel->topLeft.y + panel->size.y), 20.0f) << "no backdrop below the panel";
    TapAt({screen.x * 0.5f, screen.y - 10.0f});
  }
  /// Closes `popup` by the button at `button` ("Backdrop" or a path under the popup).
  void CloseBy(GameObject* popup, const std::string& button) {
    if (button == "Backdrop") return PressBackdrop(popup);
    Press(popup->transform()->Find(button) ? popup->transform()->Find(button)->gameObject() : nullptr);
  }
};

struct CloseCase {
  const char* menuButton;
  const char* popup;
  const char* closeButton;
  friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.popup << " by " << c.closeButton; }
};

class PopupCloses : public PopupButtons, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(PopupCloses, EachOfItsButtonsClosesItAndTheMenuWorksAgain) {
  test::LogCapture log;
  Press(std::string("Canvas/MenuButtons/") + GetParam().menuButton);
  GameObject* popup = OpenPopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(popup->name(), GetParam().popup);
  Ref<GameObject> handle = popup;
  CloseBy(popup, GetParam().closeButton);
  EXPECT_FALSE(handle) << "still open";
  EXPECT_EQ(OpenPopup(), nullptr);
  EXPECT_FALSE(log.Contains("inactive"));
  // RATE NOW also asks for the store page, once.
  EXPECT_EQ(BriskoMaster::Instance()->rateNowRequests, std::string(GetParam().closeButton) == "Panel/RateNow" ? 1 : 0);
  // Nothing is left covering the menu: the same button opens the popup again.
  Press(std::string("Canvas/MenuButtons/") + GetParam().menuButton);
  ASSERT_NE(OpenPopup(), nullptr);
  EXPECT_NE(OpenPopup(), handle.Get());
}

INSTANTIATE_TEST_SUITE_P(Menu, PopupCloses,
                         ::testing::Values(CloseCase{"RateBtn", "PopupRateUs", "Panel/CloseBtn"},
                                           CloseCase{"RateBtn", "PopupRateUs", "Panel/Later"},
                                           CloseCase{"RateBtn", "PopupRateUs", "Panel/RateNow"},
                                           CloseCase{"RateBtn", "PopupRateUs", "Backdrop"},
                                           CloseCase{"SongsBtn", "PopupSongs", "Panel/CloseBtn"},
                                           CloseCase{"SongsBtn", "PopupSongs", "Backdrop"}),
                         [](const auto& test) {
                           std::string name = std::string(test.param.popup) + "_" + test.param.closeButton;
                           std::erase(name, '/');
                           return name;
                         });

TEST_F(PopupButtons, TheThirteenthGameOverOpensRateUsAndRestartIsReachedOnceItIsClosed) {
  prefs.SetInt("GAMEOVER_COUNT", 12);
  TapAt(glm::vec2(world->ScreenSize()) * 0.5f);  // the play area
  ASSERT_EQ(gm().gameState(), GameState::Playing);
  gm().playerController->Die();
  Frame(45);  // the game-over arrangement follows a second later
  GameObject* popup = OpenPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->name(), "PopupRateUs");
  // Under the popup's backdrop RESTART cannot be pressed; the press closes the popup instead.
  Press("Canvas/RestartBtn");
  EXPECT_EQ(gm().gameState(), GameState::GameOver);
  EXPECT_EQ(OpenPopup(), nullptr);
  Press("Canvas/RestartBtn");
  EXPECT_EQ(gm().gameState(), GameState::Prepare);
}

TEST_F(PopupButtons, EveryButtonOfEveryPopupTemplateActsOnItsOwnCopy) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(LB_ASSET_DIR) / "templates"))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  ASSERT_FALSE(names.empty());
  int calls = 0;
  for (const std::string& name : names) {
    GameObject* copy = world->Instantiate(world->Template(name));
    ASSERT_NE(copy, nullptr) << name;
    std::vector<Button*> buttons;
    copy->GetComponentsInChildren(buttons, true);
    for (Button* button : buttons)
      for (const ButtonCall& call : button->onClick) {
        ++calls;
        ASSERT_TRUE(call.target) << name << ": " << button->gameObject()->name();
        EXPECT_FALSE(call.target->isTemplate())
            << name << ": " << button->gameObject()->name() << " acts on the template";
      }
    world->DestroyImmediate(copy);
  }
  EXPECT_GT(calls, 0);
}

}  // namespace
