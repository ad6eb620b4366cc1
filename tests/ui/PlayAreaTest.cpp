// The play area as an interface element: a tap on it calls its operation by name through the
// interface system, a tap that another element takes does not, and a bad name is one warning.
#include "support/LogCapture.h"
#include "platform/Interface.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "ui/PlayArea.h"

#include <gtest/gtest.h>

#include <string>

using namespace lb;

namespace {

// Starter counts the calls to StartGame, and the tests load a canvas whose full-size PlayArea
// names that operation on the Game object. Input is fed in by hand, one InputState for each frame,
// and travels through the interface system to the PlayArea and on to Starter by component and
// operation name. The component types are registered before loading because the scene data refers
// to them by type name.
class Starter final : public Component {
  LB_COMPONENT(Starter)
public:
  int started = 0;
  // Lists what can be called by string; the name here must match the "operation" text in the scene
  // data.
  static void Methods(MethodList<Starter>& m) { m("StartGame", &Starter::StartGame); }
  void StartGame() { ++started; }
};

TEST(PlayArea, ATapOnItCallsItsOperationByName) {
  RegisterEngineComponents();
  ComponentRegistry::Global().Add<Marvolt::PlayArea>();
  ComponentRegistry::Global().Add<Starter>();
  World world;
  ASSERT_TRUE(world.LoadSceneData("Ui", nlohmann::json::parse(R"({"objects":[
    {"name":"Game","components":[{"type":"Starter"}]},
    {"name":"Canvas","components":[{"type":"Canvas"}],"children":[
      {"name":"PlayArea","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
        {"type":"PlayArea","target":{"ref":"Game"},"component":"Starter","operation":"StartGame"}]},
      {"name":"Pause","components":[{"type":"RectTransform","anchorMin":[1,1],"anchorMax":[1,1],"pivot":[1,1]},
        {"type":"Button"}]}]}]})")));
  // A tap takes two frames, one with the pointer down and one with it released, and ends released
  // so that the next tap starts afresh.
  auto tap = [&](glm::vec2 at) {
    InputState in;
    in.pointerPosition = at;
    in.pointerDown = in.pointerHeld = true;
    world.RunFrame(in, 1.0 / 30.0);
    in.pointerDown = in.pointerHeld = false;
    in.pointerUp = true;
    world.RunFrame(in, 1.0 / 30.0);
  };
  Starter* game = world.Find("Game")->GetComponent<Starter>();
  tap({270, 600});
  EXPECT_EQ(game->started, 1);
  tap({530, 10});  // the pause button in the top right corner, above the play area
  EXPECT_EQ(game->started, 1);

  // The name is changed after successful taps, so the operation must be looked up again at the
  // next tap. The log capture starts after those taps and counts only what follows.
  world.Find("Canvas/PlayArea")->GetComponent<Marvolt::PlayArea>()->operation = "NoSuchOperation";
  test::LogCapture log;
  tap({270, 600});
  EXPECT_EQ(game->started, 1);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(PlayArea, SpaceTapsItUnlessSomethingCoversItsCentre) {
  RegisterEngineComponents();
  ComponentRegistry::Global().Add<Marvolt::PlayArea>();
  ComponentRegistry::Global().Add<Starter>();
  World world;
  ASSERT_TRUE(world.LoadSceneData("Ui", nlohmann::json::parse(R"({"objects":[
    {"name":"Game","components":[{"type":"Starter"}]},
    {"name":"Canvas","components":[{"type":"Canvas"}],"children":[
      {"name":"PlayArea","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
        {"type":"PlayArea","target":{"ref":"Game"},"component":"Starter","operation":"StartGame"}]},
      {"name":"Panel","active":false,"components":[{"type":"RectTransform","sizeDelta":[600,600]},
        {"type":"Image","raycastTarget":true}]}]}]})")));
  // Each call builds a fresh InputState, so a key from the previous call is no longer held.
  auto press = [&](Key key) {
    InputState in;
    in.keysDown[int(key)] = in.keysHeld[int(key)] = true;
    world.RunFrame(in, 1.0 / 30.0);
  };
  Starter* game = world.Find("Game")->GetComponent<Starter>();
  world.RunFrame(InputState{}, 1.0 / 30.0);
  press(Key::Space);
  press(Key::Enter);
  // One start came from Space and one from Enter; Left below adds none.
  EXPECT_EQ(game->started, 2);
  press(Key::Left);
  EXPECT_EQ(game->started, 2);
  world.Find("Canvas")->transform()->Find("Panel")->gameObject()->SetActive(true);  // a modal panel in the middle
  // The panel was inactive during the earlier presses and blocked nothing. Now its image takes
  // raycasts over the centre, and the count stays at 2.
  press(Key::Space);
  EXPECT_EQ(game->started, 2);
}

}  // namespace
