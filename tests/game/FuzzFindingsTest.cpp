// Scenes the scene-loader fuzzing found crashing, kept as regular tests: each loads, is refused
// as the game scene with one line, and runs its frames without a crash when a test loads it
// without the game's check.
#include "support/GameFixture.h"

#include "game/GameScene.h"
#include "support/LogCapture.h"

namespace {

using lbtest::GameFixture;

struct DamagedScene {
  const char* name;
  const char* text;
  const char* problem;  // part of the one line that refuses it as the game scene
};

void PrintTo(const DamagedScene& c, std::ostream* os) { *os << c.name; }

class FuzzFoundScenes : public GameFixture, public ::testing::WithParamInterface<DamagedScene> {};

TEST_P(FuzzFoundScenes, AreRefusedAsTheGameSceneAndRunWithoutACrashOtherwise) {
  const DamagedScene& c = GetParam();
  {
    lb::test::LogCapture log;
    world->SetSceneCheck("Damaged", Marvolt::CheckGameScene);
    EXPECT_FALSE(world->LoadSceneText("Damaged", c.text));
    EXPECT_EQ(log.Count(lb::LogLevel::Error), 1);
    EXPECT_EQ(log.Count(c.problem), 1);
    EXPECT_TRUE(world->roots().empty());
  }
  world->SetSceneCheck("Damaged", {});
  ASSERT_TRUE(world->LoadSceneText("Damaged", c.text));
  Frame(3);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, FuzzFoundScenes,
    ::testing::Values(
        // A segment that lays out its coins in its first frame, with no game manager to hold them.
        DamagedScene{
            "SegmentWithoutGameManager",
            R"({"objects": [{"name": "Segment", "components": [{"type": "PlaneScript", "planeHolderSize": [0, 0, 300]}]}]})",
            "the game scene has no GameManager"},
        // A song player whose list of songs is empty (a misspelt field), beside a sound manager.
        DamagedScene{"SongPlayerWithoutSongs",
                     R"({"objects": [{"name": "Sound", "components": [{"type": "AudioSource"}, {"type": "SoundManager"},
                                                                  {"type": "BackgroundMusicBrisko"}]}]})",
                     "the game scene has no GameManager"}),
    [](const ::testing::TestParamInfo<DamagedScene>& test) { return std::string(test.param.name); });

}  // namespace
