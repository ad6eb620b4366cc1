// The score and the best score.
#include "support/GameFixture.h"

#include "economy/ScoreManager.h"

using namespace Marvolt;
using namespace lbtest;

namespace {

// Follows points through a lone ScoreManager to the score event, the stored best and the new-best
// flag. Make adds the component and runs a frame before a test uses it. A test that needs an
// earlier best writes it to the preferences first.
class Score : public GameFixture {
protected:
  ScoreManager* Make() {
    auto* s = world->CreateGameObject("Score")->AddComponent<ScoreManager>();
    Frame();
    return s;
  }
};

TEST_F(Score, EmptyStoreFirstPointRaisesScoreThenStoresAndRaisesBest) {
  ScoreManager* s = Make();
  EXPECT_EQ(s->HighScore(), 0);
  s->AddScore(1);
  ASSERT_EQ(events.lines.size(), 2u);
  EXPECT_EQ(events.lines[0]["event"], "score");
  EXPECT_EQ(events.lines[0]["score"], 1);
  EXPECT_EQ(events.lines[1]["event"], "highscore");
  EXPECT_EQ(events.lines[1]["value"], 1);
  EXPECT_EQ(prefs.GetInt("HIGHSCORE", 0), 1);
  EXPECT_TRUE(s->HasNewHighScore());
}

TEST_F(Score, EqualIsNotHigherAndNewBestFollowsEachAdd) {
  prefs.SetInt("HIGHSCORE", 10);
  ScoreManager* s = Make();
  for (int i = 0; i < 10; ++i) {
    s->AddScore(1);
    EXPECT_FALSE(s->HasNewHighScore());
  }
  EXPECT_EQ(s->HighScore(), 10);
  s->AddScore(1);
  EXPECT_TRUE(s->HasNewHighScore());
  EXPECT_EQ(prefs.GetInt("HIGHSCORE", 0), 11);
  s->AddScore(2);
  EXPECT_TRUE(s->HasNewHighScore());
  EXPECT_EQ(prefs.GetInt("HIGHSCORE", 0), 13);
  // The flag describes the latest add, not the whole run: 13 plus 0 does not beat the best of 13,
  // so it drops back to false. The two best-score events come from 11 and 13.
  s->AddScore(0);
  EXPECT_FALSE(s->HasNewHighScore());
  EXPECT_EQ(events.Named("highscore").size(), 2u);
  s->Reset();
  EXPECT_EQ(s->Score(), 0);
  EXPECT_EQ(s->HighScore(), 13);
  EXPECT_FALSE(s->HasNewHighScore());
}

TEST_F(Score, TheFirstManagerStaysAndALaterCopyRemovesItself) {
  ScoreManager* first = Make();
  lb::Ref<lb::GameObject> second(world->CreateGameObject("Second"));
  second->AddComponent<ScoreManager>();
  // The whole second object is gone as soon as the component is added, without a frame in between.
  EXPECT_FALSE(second);
  EXPECT_EQ(ScoreManager::Instance(), first);
}

}  // namespace
