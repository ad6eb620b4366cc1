// GetComponent through the remembered casts answers as dynamic_cast does: a base finds a derived
// component, a class that is a second base sits at an offset, a class the object's component is
// not finds nothing, and the answers stay right however the lookups of the classes interleave.
#include "TestComponents.h"

using namespace lb;
using namespace lbtest;

namespace {

class Shape : public Component {
  LB_COMPONENT(Shape)
public:
  int sides = 0;
};
class Square final : public Shape {
  LB_COMPONENT(Square)
};
/// Not a component: a second base, so the cast moves the pointer.
struct Tagged {
  virtual ~Tagged() = default;
  int tag = 7;
};
class Badge final : public Component, public Tagged {
  LB_COMPONENT(Badge)
};
class Plain final : public Component {
  LB_COMPONENT(Plain)
};

TEST(ComponentCast, AnswersAsDynamicCastInAnyOrder) {
  World world;
  GameObject* o = world.CreateGameObject("o");
  Plain* plain = o->AddComponent<Plain>();
  Square* square = o->AddComponent<Square>();
  Badge* badge = o->AddComponent<Badge>();
  square->sides = 4;
  GameObject* other = world.CreateGameObject("other");
  other->AddComponent<Plain>();
  // Twice round, so the second pass reads what the first one remembered.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(o->GetComponent<Plain>(), plain);
    EXPECT_EQ(o->GetComponent<Shape>(), static_cast<Shape*>(square));
    EXPECT_EQ(o->GetComponent<Shape>()->sides, 4);
    EXPECT_EQ(o->GetComponent<Square>(), square);
    EXPECT_EQ(o->GetComponent<Badge>(), badge);
    Tagged* tagged = o->GetComponent<Tagged>();
    ASSERT_EQ(tagged, static_cast<Tagged*>(badge));
    EXPECT_NE(static_cast<void*>(tagged), static_cast<void*>(badge)) << "a second base sits at an offset";
    EXPECT_EQ(tagged->tag, 7);
    EXPECT_EQ(other->GetComponent<Shape>(), nullptr);
    EXPECT_EQ(other->GetComponent<Tagged>(), nullptr);
    std::vector<Component*> all;
    o->GetComponents(all);
    EXPECT_EQ(all.size(), 3u);
    std::vector<Shape*> shapes;
    o->GetComponents(shapes);
    EXPECT_EQ(shapes, std::vector<Shape*>{square});
  }
}

}  // namespace
