// The ranking screen as a player reaches it: the menu's leaderboard button with the privacy page
// accepted, against a lanebeat-server this test starts on a free loopback port; and with no
// server at all, the no-answer message and its retry. Each flow runs headless and in a window.
#include "Playthrough.h"
#include "support/ServerProcess.h"

#include "platform/Interface.h"
#include "platform/NativeServices.h"

#include <gtest/gtest.h>


#include <cstdlib>

namespace lbtest {
namespace {

using lb::test::ServerProcess;

const std::string kRankingScreen = "PopupRanking/Screen/Panel/";

class RankingFlows : public ::testing::TestWithParam<bool> {};

TEST_P(RankingFlows, TheLeaderboardButtonShowsTheServersRankingThenCloses) {
  lb::test::TempDir serverDir;
  ServerProcess server(LB_SERVER_BINARY, (serverDir.Path() / "ranks.sqlite3").string());
  ASSERT_GT(server.port(), 0) << "the server did not start";
  for (int i = 1; i <= 12; ++i)
    ASSERT_EQ(server.Get("/crossleaderboard/uploadscore.php?name=Runner" + std::to_string(i) +
                         "&region=&score=" + std::to_string(2000 - 10 * i)),
              200);
  ASSERT_EQ(server.Get("/crossleaderboard/uploadscore.php?name=Player42&region=&score=5"), 200);

  PlayOptions o;
  o.window = GetParam();
  o.ints = {{"AcceptedPrivacy", 1}};
  o.strings = {{"PlayerName", "Player42"}};
  o.settings = {{"leaderboard", {{"baseUrl", "http://127.0.0.1:" + std::to_string(server.port())}}}};
  Playthrough p(o);
  std::string why;
  if (!p.Ready(why)) GTEST_SKIP() << why;
  p.Launch();
  ASSERT_TRUE(p.Tap("Canvas/MenuButtons/LeaderboardBtn"));
  p.Frames(2);
  EXPECT_TRUE(p.Shown(kRankingScreen + "Loading"));
  EXPECT_FALSE(p.Shown(kRankingScreen + "List"));
  EXPECT_EQ(p.TextOf(kRankingScreen + "PlayerName"), "Playing as Player42");
  ASSERT_TRUE(p.WaitUntil([&] { return p.Shown(kRankingScreen + "List"); }, 10)) << "the rows never came";
  EXPECT_FALSE(p.Shown(kRankingScreen + "Loading"));
  // The server answers its top nine and the asker: nine rows, the tenth hidden, the own row.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p.Shown(kRankingScreen + "List/Content/Row" + std::to_string(i)), i < 9) << i;
  EXPECT_EQ(p.TextOf(kRankingScreen + "List/Content/Row0/Name"), "Runner1");
  EXPECT_EQ(p.TextOf(kRankingScreen + "List/Content/Row0/Score"), "1990");
  EXPECT_EQ(p.TextOf(kRankingScreen + "List/Content/Row0/Rank"), "");
  EXPECT_EQ(p.TextOf(kRankingScreen + "List/Content/Row3/Rank"), "4");
  ASSERT_TRUE(p.Shown(kRankingScreen + "Me"));
  EXPECT_EQ(p.TextOf(kRankingScreen + "Me/Name"), "YOU");
  EXPECT_EQ(p.TextOf(kRankingScreen + "Me/Rank"), "13");
  EXPECT_EQ(p.TextOf(kRankingScreen + "Me/Score"), "5");
  if (const char* shot = std::getenv("LB_RANKING_SHOT"); shot && *shot) p.Screenshot(shot);

  ASSERT_TRUE(p.Tap(kRankingScreen + "CloseBtn"));
  p.Frames(2);
  EXPECT_EQ(p.Find("PopupRanking"), nullptr);
  EXPECT_EQ(p.State(), "Prepare") << "the close press reached the play area";
}

TEST_P(RankingFlows, WithNoServerTheScreenSaysSoAndRetryAsksAgain) {
  // A port nothing listens on: a server just stopped leaves one free.
  lb::test::TempDir serverDir;
  const int port = lb::test::PortNothingListensOn(LB_SERVER_BINARY, (serverDir.Path() / "ranks.sqlite3").string());
  ASSERT_GT(port, 0);
  PlayOptions o;
  o.window = GetParam();
  o.ints = {{"AcceptedPrivacy", 1}};
  o.settings = {{"leaderboard", {{"baseUrl", "http://127.0.0.1:" + std::to_string(port)}}}};
  Playthrough p(o);
  std::string why;
  if (!p.Ready(why)) GTEST_SKIP() << why;
  p.Launch();
  ASSERT_TRUE(p.Tap("Canvas/MenuButtons/LeaderboardBtn"));
  ASSERT_TRUE(p.WaitUntil([&] { return p.Shown(kRankingScreen + "NoAnswer"); }, 10)) << "no word that nothing answered";
  EXPECT_FALSE(p.Shown(kRankingScreen + "Loading"));
  EXPECT_FALSE(p.Shown(kRankingScreen + "List"));
  EXPECT_EQ(p.TextOf(kRankingScreen + "NoAnswer/Message"), "NO ANSWER FROM THE LEADERBOARD");
  if (const char* shot = std::getenv("LB_NOANSWER_SHOT"); shot && *shot) p.Screenshot(shot);

  const std::size_t before = p.events().Named("http").size();
  ASSERT_TRUE(p.Tap(kRankingScreen + "NoAnswer/RetryBtn"));
  p.Frames(2);
  EXPECT_TRUE(p.Shown(kRankingScreen + "Loading"));
  EXPECT_FALSE(p.Shown(kRankingScreen + "NoAnswer"));
  ASSERT_TRUE(p.WaitUntil([&] { return p.Shown(kRankingScreen + "NoAnswer"); }, 10));
  EXPECT_EQ(p.events().Named("http").size(), before + 1) << "the retry asked the server again";
  ASSERT_TRUE(p.Tap(kRankingScreen + "CloseBtn"));
  p.Frames(2);
  EXPECT_EQ(p.Find("PopupRanking"), nullptr);
}

const std::string kDialog = "NativeDialogs/Dialog/Panel/";

/// The ranking screen of a player called Player42 with a best of 1500, on the test's server.
struct NamedPlayer {
  explicit NamedPlayer(bool window) {
    o.window = window;
    o.ints = {{"AcceptedPrivacy", 1}, {"SubmittedScore", 1500}};
    o.strings = {{"PlayerName", "Player42"}};
  }
  PlayOptions o;
};

bool AnyEventHolds(const Playthrough& p, const std::string& text) {
  for (const auto& line : p.events().lines)
    if (line.dump().find(text) != std::string::npos) return true;
  return false;
}

TEST_P(RankingFlows, ATypedNameIsShownKeptAndUploaded) {
  lb::test::TempDir serverDir;
  ServerProcess server(LB_SERVER_BINARY, (serverDir.Path() / "ranks.sqlite3").string());
  ASSERT_GT(server.port(), 0) << "the server did not start";
  NamedPlayer player(GetParam());
  player.o.settings = {{"leaderboard", {{"baseUrl", "http://127.0.0.1:" + std::to_string(server.port())}}}};
  Playthrough p(player.o);
  std::string why;
  if (!p.Ready(why)) GTEST_SKIP() << why;
  p.Launch();
  ASSERT_TRUE(p.Tap("Canvas/MenuButtons/LeaderboardBtn"));
  ASSERT_TRUE(p.WaitUntil([&] { return p.Shown(kRankingScreen + "List"); }, 10));

  ASSERT_TRUE(p.Tap(kRankingScreen + "EditNameBtn"));
  p.Frames(1);
  ASSERT_TRUE(p.Shown("NativeDialogs/Dialog")) << "the edit button opened no dialog";
  EXPECT_EQ(p.TextOf(kDialog + "Title"), "YOUR NAME");
  EXPECT_NE(p.TextOf(kDialog + "Field0/Text").find("Player42"), std::string::npos) << "the placeholder is the name";
  EXPECT_FALSE(p.Shown(kDialog + "Field1"));
  // Typed with a slip mended by backspace, spaces about it that the name loses.
  p.Type("  Ann & Box");
  p.Press(lb::Key::Backspace);
  p.Type(" ");
  EXPECT_EQ(p.TextOf(kDialog + "Field0/Text").substr(0, 11), "  Ann & Bo ");
  EXPECT_EQ(p.State(), "Prepare") << "the typing reached the game";
  EXPECT_TRUE(p.Shown("PopupRanking/Screen/Panel")) << "the typing closed the ranking screen";
  const std::size_t httpBefore = p.events().Named("http").size();
  ASSERT_TRUE(p.Tap(kDialog + "Buttons/Button1"));  // Ok
  p.Frames(1);
  EXPECT_FALSE(p.Shown("NativeDialogs/Dialog"));
  EXPECT_EQ(p.TextOf(kRankingScreen + "PlayerName"), "Playing as Ann & Bo");
  EXPECT_EQ(p.prefs().GetString("PlayerName"), "Ann & Bo");
  ASSERT_TRUE(p.WaitUntil([&] { return p.events().Named("http").size() > httpBefore; }, 10)) << "no upload";
  const auto upload = p.events().Named("http").back();
  EXPECT_EQ(upload["status"], 200);
  EXPECT_NE(upload["url"].get<std::string>().find("name=Ann%20%26%20Bo&"), std::string::npos) << upload.dump();
  // Only the leaderboard's own request carries the name: no dialog or service event does.
  for (const char* kind : {"ui", "native"})
    for (const auto& e : p.events().Named(kind)) EXPECT_EQ(e.dump().find("Ann"), std::string::npos) << e.dump();

  // The server now ranks the new name first, with the best score.
  ASSERT_TRUE(p.Tap(kRankingScreen + "CloseBtn"));
  p.Frames(2);
  ASSERT_TRUE(p.Tap("Canvas/MenuButtons/LeaderboardBtn"));
  ASSERT_TRUE(p.WaitUntil([&] { return p.Shown(kRankingScreen + "List"); }, 10));
  EXPECT_EQ(p.TextOf(kRankingScreen + "List/Content/Row0/Name"), "Ann & Bo");
  EXPECT_EQ(p.TextOf(kRankingScreen + "List/Content/Row0/Score"), "1500");
  EXPECT_EQ(p.TextOf(kRankingScreen + "PlayerName"), "Playing as Ann & Bo");
  if (const char* shot = std::getenv("LB_NAME_SHOT"); shot && *shot) p.Screenshot(shot);
}

// The dialog's buttons and keys, on names the leaderboard refuses and on a cancel; no server is
// needed to edit a name (the screen shows its no-answer state meanwhile).
TEST_P(RankingFlows, TheNameDialogsButtonsAndKeys) {
  NamedPlayer player(GetParam());
  player.o.settings = {{"leaderboard", {{"baseUrl", "http://127.0.0.1:9"}}}};
  Playthrough p(player.o);
  std::string why;
  if (!p.Ready(why)) GTEST_SKIP() << why;
  p.Launch();
  ASSERT_TRUE(p.Tap("Canvas/MenuButtons/LeaderboardBtn"));
  p.Frames(2);
  auto open = [&] {
    ASSERT_TRUE(p.Tap(kRankingScreen + "EditNameBtn"));
    p.Frames(1);
    ASSERT_TRUE(p.Shown("NativeDialogs/Dialog"));
  };
  auto refused = [&](const char* what) {
    ASSERT_TRUE(p.Shown("NativeDialogs/Dialog")) << what << ": no word of the refusal";
    EXPECT_EQ(p.TextOf(kDialog + "Title"), "NAME NOT CHANGED") << what;
    EXPECT_EQ(p.TextOf(kDialog + "Message"), "A name needs 1 to 32 characters.") << what;
    EXPECT_FALSE(p.Shown(kDialog + "Field0")) << what;
    EXPECT_FALSE(p.Shown(kDialog + "Buttons/Button1")) << what << ": the alert has one button";
    EXPECT_EQ(p.TextOf(kDialog + "Buttons/Button0/Label"), "Ok");
    ASSERT_TRUE(p.Tap(kDialog + "Buttons/Button0"));
    p.Frames(1);
    EXPECT_FALSE(p.Shown("NativeDialogs/Dialog")) << what;
    EXPECT_EQ(p.prefs().GetString("PlayerName"), "Player42") << what;
    EXPECT_EQ(p.TextOf(kRankingScreen + "PlayerName"), "Playing as Player42") << what;
  };

  // Only spaces, confirmed with Enter.
  open();
  p.Type("   ");
  p.Press(lb::Key::Enter);
  p.Frames(1);
  refused("spaces");
  // 33 characters, past the leaderboard's 32.
  open();
  p.Type(std::string(33, 'x'));
  ASSERT_TRUE(p.Tap(kDialog + "Buttons/Button1"));
  p.Frames(1);
  refused("33 characters");
  // Escape cancels: nothing changes, and the back key did not close the ranking screen.
  open();
  p.Type("Zed");
  p.Press(lb::Key::Escape);
  p.Frames(1);
  EXPECT_FALSE(p.Shown("NativeDialogs/Dialog"));
  EXPECT_TRUE(p.Shown("PopupRanking/Screen/Panel")) << "Escape went past the dialog";
  EXPECT_EQ(p.prefs().GetString("PlayerName"), "Player42");
  EXPECT_TRUE(p.OpenPopups().empty()) << "Escape reached the menus: " << p.OpenPopups();
  // Arrows move the focus among the dialog's own elements only, Enter presses the focused one:
  // the first arrow takes the field (nearest the middle), Down the button row, Left Cancel.
  open();
  p.Type("Kay");
  p.Press(lb::Key::Right);
  ASSERT_NE(p.world().interface().FocusedElement(), nullptr);
  EXPECT_EQ(p.world().interface().FocusedElement()->name(), "Field0");
  p.Press(lb::Key::Down);
  p.Press(lb::Key::Left);
  ASSERT_NE(p.world().interface().FocusedElement(), nullptr);
  EXPECT_EQ(p.world().interface().FocusedElement()->name(), "Button0");
  p.Press(lb::Key::Enter);
  p.Frames(1);
  EXPECT_FALSE(p.Shown("NativeDialogs/Dialog"));
  EXPECT_EQ(p.prefs().GetString("PlayerName"), "Player42");
  // The mouse: a tap on Cancel.
  open();
  p.Type("Lou");
  ASSERT_TRUE(p.Tap(kDialog + "Buttons/Button0"));
  p.Frames(1);
  EXPECT_FALSE(p.Shown("NativeDialogs/Dialog"));
  EXPECT_EQ(p.prefs().GetString("PlayerName"), "Player42");
  // Space is typed, not a press of the focused button; then Ok through the focus.
  open();
  p.Type("Mo");
  p.Press(lb::Key::Right);
  p.Press(lb::Key::Down);
  p.Press(lb::Key::Right);
  ASSERT_NE(p.world().interface().FocusedElement(), nullptr);
  EXPECT_EQ(p.world().interface().FocusedElement()->name(), "Button1");
  p.Press(lb::Key::Space);
  p.Type(" ");
  EXPECT_TRUE(p.Shown("NativeDialogs/Dialog")) << "Space pressed a button";
  p.Type("Jo");
  p.Press(lb::Key::Enter);
  p.Frames(1);
  EXPECT_FALSE(p.Shown("NativeDialogs/Dialog"));
  EXPECT_EQ(p.prefs().GetString("PlayerName"), "Mo Jo");
  EXPECT_EQ(p.TextOf(kRankingScreen + "PlayerName"), "Playing as Mo Jo");
}

// A secured field never shows what is typed; the completion alone gets it. No screen of the
// game asks for one, so the flow makes the request a button of the facade would make.
TEST_P(RankingFlows, ASecuredFieldShowsDotsAndTheCompletionGetsTheText) {
  PlayOptions o;
  o.window = GetParam();
  Playthrough p(o);
  std::string why;
  if (!p.Ready(why)) GTEST_SKIP() << why;
  p.Launch();
  std::string pressed;
  std::vector<std::string> got;
  lb::Native().Prompt(lb::PromptKind::Login, "SIGN IN", "", {"username", "password"}, {"Cancel", "Ok"},
                      [&](const std::string& b, const std::vector<std::string>& in) {
                        pressed = b;
                        got = in;
                      });
  p.Frames(1);
  ASSERT_TRUE(p.Shown(kDialog + "Field1"));
  p.Type("ann");
  p.Press(lb::Key::Tab);
  p.Type("s3cr\xc3\xa9t");  // six characters, one of them two bytes
  const std::string dots = p.TextOf(kDialog + "Field1/Text");
  EXPECT_EQ(dots.find("s3cr"), std::string::npos) << dots;
  std::string six;
  for (int i = 0; i < 6; ++i) six += "\xe2\x80\xa2";
  EXPECT_EQ(dots.substr(0, six.size()), six);
  EXPECT_EQ(p.TextOf(kDialog + "Field0/Text").substr(0, 3), "ann");
  if (const char* shot = std::getenv("LB_DIALOG_SHOT"); shot && *shot) p.Screenshot(shot);
  ASSERT_TRUE(p.Tap(kDialog + "Buttons/Button1"));
  p.Frames(1);
  EXPECT_EQ(pressed, "Ok");
  EXPECT_EQ(got, (std::vector<std::string>{"ann", "s3cr\xc3\xa9t"}));
  EXPECT_FALSE(AnyEventHolds(p, "s3cr"));
  EXPECT_EQ(p.TextOf(kDialog + "Field1/Text"), "") << "the closed dialog still holds the text";
}

// Dialogs asked for while one is open take their turn; a toast shows over the screens without
// taking presses and fades away on its own.
TEST_P(RankingFlows, DialogsTakeTurnsAndAToastFades) {
  PlayOptions o;
  o.window = GetParam();
  Playthrough p(o);
  std::string why;
  if (!p.Ready(why)) GTEST_SKIP() << why;
  p.Launch();
  std::vector<std::string> answers;
  lb::Native().Alert("FIRST", "one", {"Ok"}, [&](const std::string& b) { answers.push_back("first " + b); });
  lb::Native().Alert("SECOND", "two", {"No", "Maybe", "Yes"},
                     [&](const std::string& b) { answers.push_back("second " + b); });
  p.Frames(1);
  EXPECT_EQ(p.TextOf(kDialog + "Title"), "FIRST");
  EXPECT_FALSE(p.Shown(kDialog + "Buttons/Button1"));
  ASSERT_TRUE(p.Tap(kDialog + "Buttons/Button0"));
  p.Frames(1);
  EXPECT_EQ(p.TextOf(kDialog + "Title"), "SECOND");
  EXPECT_EQ(p.TextOf(kDialog + "Message"), "two");
  EXPECT_TRUE(p.Shown(kDialog + "Buttons/Button2"));
  EXPECT_EQ(p.TextOf(kDialog + "Buttons/Button1/Label"), "Maybe");
  ASSERT_TRUE(p.Tap(kDialog + "Buttons/Button1"));
  p.Frames(1);
  EXPECT_FALSE(p.Shown("NativeDialogs/Dialog"));
  EXPECT_EQ(answers, (std::vector<std::string>{"first Ok", "second Maybe"}));
  std::vector<std::string> buttons;
  for (const auto& e : p.events().Named("ui"))
    if (e["op"] == "DialogClosed") buttons.push_back(e["button"]);
  EXPECT_EQ(buttons, (std::vector<std::string>{"Ok", "Maybe"}));

  lb::Native().Toast("Name changed", false);
  p.Seconds(1.0);
  ASSERT_TRUE(p.Shown("NativeDialogs/Toast"));
  EXPECT_EQ(p.TextOf("NativeDialogs/Toast/Text"), "Name changed");
  // The toast takes no press: the play area below it still starts a run.
  ASSERT_TRUE(p.Tap("NativeDialogs/Toast"));
  EXPECT_EQ(p.State(), "Playing");
  p.Seconds(1.2);
  EXPECT_FALSE(p.Shown("NativeDialogs/Toast")) << "a short toast is gone after 2 s";
}

INSTANTIATE_TEST_SUITE_P(Screens, RankingFlows, ::testing::Bool(),
                         [](const auto& test) { return std::string(test.param ? "Window" : "Headless"); });

}  // namespace
}  // namespace lbtest
