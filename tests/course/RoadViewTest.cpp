// How the road reads, through the real game scene during a run: the course 1.5 s ahead fills
// at least 30 % of the screen's height above the runner in portrait and landscape with both
// lanes in view, the spectrum walls stand clear of the road at their tallest and thickest,
// and the runner turns see-through while it covers a hazard.
#include "CourseFixture.h"

#include "audio/MovingWall.h"
#include "audio/Wall.h"
#include "course/CourseView.h"
#include "course/RunnerSeeThrough.h"
#include "platform/Presentation.h"

using namespace Marvolt;
using namespace lbtest;

namespace {

class RoadView : public CourseFixture {
protected:
  lb::GameObject& Camera() { return *world->FindWithTag("MainCamera"); }
  /// The widest |x| of the course's ground and hazards laid so far.
  float RoadHalfWidth() {
    const int ground = world->LayerByName("Ground"), hazard = world->LayerByName("Hazard");
    float half = 0.0f;
    for (const lb::MeshRenderer* r : lb::LiveRenderables::Of(*world).meshRenderers()) {
      const int layer = r->gameObject()->layer();
      if (layer != ground && layer != hazard) continue;
      const glm::mat4 m = r->transform()->localToWorldMatrix();
      for (float side : {-0.5f, 0.5f})
        half = std::max(half, std::abs((m * glm::vec4(side * r->size.x, 0.0f, 0.0f, 1.0f)).x));
    }
    return half;
  }
};

TEST_F(RoadView, TheCourseOneAndAHalfSecondsAheadFillsAThirdOfTheScreenAtBothShapes) {
  StartRun();
  Frame(60);  // the follow has settled at run speed
  const float z0 = PlayerPos().z;
  Frame(15);
  const float speed = (PlayerPos().z - z0) * 2.0f;
  ASSERT_GT(speed, 25.0f);
  const float z = PlayerPos().z, ahead = z + 1.5f * speed;
  for (const glm::ivec2 screen : {glm::ivec2(540, 960), glm::ivec2(1280, 720)}) {
    SCOPED_TRACE(screen.x);
    const CourseView view = RunnerSeeThrough::ViewFrom(Camera(), screen);
    const float under = view.Row(0.0f, 0.0f, z), far = view.Row(0.0f, 0.0f, ahead);
    EXPECT_GE((under - far) / float(screen.y), 0.30f) << "rows " << under << " and " << far;
    EXPECT_LT(under, float(screen.y));
    // Both lanes at the runner, with the runner's width beside them, are on the screen.
    for (float x : {-19.5f, 19.5f}) {
      const float column = view.Project({x, 0.0f, z}).x;
      EXPECT_GT(column, 0.0f);
      EXPECT_LT(column, float(screen.x));
    }
  }
}

TEST_F(RoadView, TheWallsStandBesideTheRoadAtTheirTallestAndThickest) {
  StartRun();
  Frame(90);
  const float road = RoadHalfWidth();
  ASSERT_GT(road, 15.0f);
  int bars = 0;
  for (const lb::Ref<lb::GameObject>& segment : gm().InstantiatedWall) {
    if (!segment || !segment->activeInHierarchy()) continue;
    for (const lb::Ref<MovingWall>& m : segment->GetComponent<Wall>()->movingWalls()) {
      if (!m) continue;
      // The loudest band with a kick's thickening on top.
      lb::Transform* t = m->transform();
      const glm::vec3 scale = t->localScale();
      t->SetLocalScale({324.0f, scale.y, scale.z});
      t->GetChild(0)->SetLocalScale(glm::vec3(1.0f, 1.0f + m->kickGrow, 1.0f + m->kickGrow));
      const lb::MeshRenderer& bar = *t->GetChild(0)->gameObject()->GetComponent<lb::MeshRenderer>();
      const glm::mat4 w = bar.transform()->localToWorldMatrix();
      for (int i = 0; i < 8; ++i) {
        const glm::vec3 c(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        const glm::vec3 p(w * glm::vec4(c * bar.size, 1.0f));
        EXPECT_GT(std::abs(p.x), road + 4.0f) << m->gameObject()->name();
        EXPECT_GT(p.y, -10.0f);
      }
      t->SetLocalScale(scale);
      ++bars;
    }
  }
  EXPECT_GE(bars, 50);
}

TEST_F(RoadView, TheRunnerTurnsSeeThroughWhileItCoversAHazardAndBackAfter) {
  StartRun();
  Frame(30);
  RunnerSeeThrough& seeThrough = *Camera().GetComponent<RunnerSeeThrough>();
  EXPECT_EQ(seeThrough.alpha(), 1.0f);
  // A block just ahead of the runner in its own lane, where the runner's body hides it.
  lb::GameObject* block = world->CreateGameObject("TestBlock");
  block->SetLayer(world->LayerByName("Hazard"));
  auto* mesh = block->AddComponent<lb::MeshRenderer>();
  mesh->material = "course";
  mesh->size = {8.0f, 6.0f, 4.0f};
  auto place = [&](float x, float ahead) {
    block->transform()->SetPosition({x, 3.0f, PlayerPos().z + ahead});
    Frame();
  };
  const float lane = PlayerPos().x;
  for (int i = 0; i < 10; ++i) place(lane, 12.0f);
  EXPECT_LT(seeThrough.alpha(), 0.5f);
  // Far ahead in the other lane it is in plain view: the runner is whole again.
  for (int i = 0; i < 10; ++i) place(-lane, 100.0f);
  EXPECT_EQ(seeThrough.alpha(), 1.0f);
}

}  // namespace
