// The intro scene: it lasts as long as its video (the player's length, else its own), then
// hands over to the game scene; a tap or a key skips the rest.
#include "support/GameFixture.h"

#include "backends/ffmpeg/VideoModule.h"
#include "platform/Video.h"
#include "support/TempDir.h"
#include "ui/SplashCS.h"

#include <fstream>

using namespace lb;
using namespace Marvolt;

namespace {

class IntroScene : public lbtest::GameFixture {
protected:
  /// Frames until the game scene is active; -1 when it is not within `limit` frames.
  int FramesUntilGame(int limit = 200) {
    for (int i = 1; i <= limit; ++i) {
      Frame();
      if (world->activeSceneName() == "GameScene") return i;
    }
    return -1;
  }
};

TEST_F(IntroScene, TheShippedIntroHandsOverToTheGameAfterItsLength) {
  Load("IntroScene");
  const int frames = FramesUntilGame();
  // Three seconds at 30 frames a second, give or take the frame of the load.
  EXPECT_GE(frames, 89);
  EXPECT_LE(frames, 92);
}

TEST_F(IntroScene, ATapOrAKeySkipsTheRest) {
  struct Case {
    const char* name;
    bool key;
  };
  for (const Case c : {Case{"tap", false}, Case{"key", true}}) {
    SCOPED_TRACE(c.name);
    MakeWorld();
    Load("IntroScene");
    Frame(10);
    if (c.key) {
      input.keysDown[0] = true;
      Frame();
    } else {
      Tap();
    }
    EXPECT_GE(FramesUntilGame(3), 1);
  }
}

TEST_F(IntroScene, TheVideosOwnLengthWinsAndThePlayerIsStoppedAtTheHandOver) {
  lb::test::TempDir dir;
  const std::string video = (dir / "intro.mp4").string();
  std::ofstream(video) << "frames";
  std::ofstream(video + ".length") << "1.0";
  GameObject* o = world->CreateGameObject("Intro");
  o->AddComponent<VideoPlayer>()->url = video;
  auto* splash = o->AddComponent<SplashCS>();
  splash->videoLength = 5.0f;
  splash->nextSceneName = "GameScene";
  const int frames = FramesUntilGame();
  EXPECT_GE(frames, 29);
  EXPECT_LE(frames, 32);
  std::vector<std::string> ops;
  for (const auto& e : events.Named("video")) ops.push_back(e["op"]);
  // The clip reached its end on its own, or was stopped as the scene went: one of the two.
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0], "play");
}

/// A decoder that has pictures all along but tells the clip's length as a browser's element does:
/// not at all until its data has come (`length` negative), or its container's own rounding.
class LengthOnlyStream final : public VideoStream {
public:
  explicit LengthOnlyStream(double length) : length_(length) { image_.width = image_.height = 1; }
  double length() const override { return length_; }
  int width() const override { return 1; }
  int height() const override { return 1; }
  void Rewind() override {}
  const VideoImage* FrameAt(double seconds) override {
    image_.seconds = seconds;
    return &image_;
  }
  bool exhausted() const override { return false; }
  std::string error() const override { return {}; }

private:
  double length_;
  VideoImage image_;
};
class LengthOnlyBackend final : public VideoBackend {
public:
  explicit LengthOnlyBackend(double length) : length_(length) {}
  std::unique_ptr<VideoStream> Open(const std::filesystem::path&, std::string&) override {
    return std::make_unique<LengthOnlyStream>(length_);
  }

private:
  double length_;
};

// A replay of a session is played without a decoder: the intro must hand over on the same frame
// whatever the decoder says of the clip's length (a page's video element knows none at first),
// or every frame after it is one off and the run does not play again as it was recorded.
TEST_F(IntroScene, TheHandOverFrameIsTheSameWithAnyDecoderAndWithNone) {
  lb::test::TempDir dir;
  const std::string video = (dir / "intro.mp4").string();
  std::ofstream(video) << "frames";
  std::ofstream(video + ".length") << "1.0";
  const auto handOver = [&](VideoBackend* decoder) {
    MakeWorld();
    SetVideoBackend(decoder);
    GameObject* o = world->CreateGameObject("Intro");
    o->AddComponent<VideoPlayer>()->url = video;
    auto* splash = o->AddComponent<SplashCS>();
    splash->videoLength = 1.0f;
    splash->nextSceneName = "GameScene";
    const int frames = FramesUntilGame();
    SetVideoBackend(nullptr);
    return frames;
  };
  const int headless = handOver(nullptr);
  ASSERT_GT(headless, 0);
  struct Case {
    const char* name;
    double length;
  };
  for (const Case c : {Case{"length not known yet", -1.0}, Case{"the container's own length", 1.04}}) {
    SCOPED_TRACE(c.name);
    LengthOnlyBackend decoder(c.length);
    EXPECT_EQ(handOver(&decoder), headless);
  }
}

// With the window's decoder, a video it cannot read would only hold a black window for the
// fallback length: the intro goes straight to the game instead.
TEST_F(IntroScene, AVideoTheDecoderCannotReadHandsOverAtOnce) {
  lb::test::TempDir dir;
  const std::string video = (dir / "intro.mp4").string();
  std::ofstream(video) << std::string(4096, 'x');
  LazyVideoBackend decoder;
  SetVideoBackend(&decoder);
  GameObject* o = world->CreateGameObject("Intro");
  o->AddComponent<VideoPlayer>()->url = video;
  auto* splash = o->AddComponent<SplashCS>();
  splash->videoLength = 3.0f;
  splash->nextSceneName = "GameScene";
  const int frames = FramesUntilGame(10);
  SetVideoBackend(nullptr);
  EXPECT_GE(frames, 1);
  EXPECT_LE(frames, 2);
  ASSERT_FALSE(events.Named("video").empty());
  EXPECT_EQ(events.Named("video")[0]["op"], "error");
}

}  // namespace
