// The game scene's first frame through SceneRenderer and the GL renderer: something of the
// course, the sky and the carousel is drawn, not one flat colour, with one batch per mesh kind.
#include "GlTestSupport.h"
#include "engine/SceneRenderer.h"
#include "app/AllComponents.h"
#include "game/GameEvents.h"
#include "platform/World.h"

namespace lb::test {
namespace {

class GameSceneFrame : public GlTest {};

TEST_F(GameSceneFrame, FirstFrameShowsSkyAndCourse) {
  lb::app::RegisterAllComponents();
  WorldConfig config;
  config.assetRoots = {LB_ASSET_DIR};
  World world(config);
  ASSERT_TRUE(world.LoadSceneNow("GameScene"));
  SceneRenderer scene(*renderer_);
  world.hooks().render = [&] {
    renderer_->BeginFrame(size_);
    scene.Render(world, size_);
    renderer_->EndFrame();
  };
  world.RunFrame(InputState{}, 1.0 / 60.0);
  world.hooks() = {};

  const Image image = Screen();
  ASSERT_EQ(image.width, size_.x);
  EXPECT_GE(image.DistinctColours(), 16);
  // The sky overhead, the course in the lower middle: they differ clearly.
  const glm::ivec4 top(image.At(size_.x / 2, 2)), ground(image.At(size_.x / 2, size_.y - 60));
  const glm::ivec4 d = glm::abs(top - ground);
  EXPECT_GT(d.r + d.g + d.b, 60) << "top " << top.r << "," << top.g << "," << top.b;
  EXPECT_GE(scene.counts().cameras, 2);  // the main camera and the carousel's
  EXPECT_GT(renderer_->Stats().instances, 50);
  EXPECT_EQ(renderer_->Stats().rejected, 0);
}

}  // namespace
}  // namespace lb::test
