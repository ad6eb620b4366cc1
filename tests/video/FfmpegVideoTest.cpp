// The FFmpeg decoder through the module the window loads: the length is known from the file
// before anything plays, pictures follow the time they are asked for, only local files open,
// and damaged or cut-off files end with a reason instead of a crash.
#include "backends/ffmpeg/VideoModule.h"
#include "IntroFrames.h"
#include "support/MemoryEvents.h"
#include "support/TempDir.h"

#include "platform/Video.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

using namespace lb;
namespace fs = std::filesystem;

namespace {

const fs::path kIntro = fs::path(LB_GENERATED_ASSET_DIR) / "video" / "intro.mp4";

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The picture for `seconds`, once the decoder has caught up with it (it runs on its own thread).
const VideoImage* WaitFrame(VideoStream& s, double seconds, double atLeast) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const VideoImage* image = s.FrameAt(seconds);
    if ((image && image->seconds >= atLeast) || s.exhausted() || std::chrono::steady_clock::now() > until) return image;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool WaitExhausted(VideoStream& s) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!s.exhausted() && std::chrono::steady_clock::now() < until) {
    s.FrameAt(1e9);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return s.exhausted();
}

class FfmpegVideo : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(fs::is_regular_file(kIntro)) << kIntro << " was not generated"; }
  std::unique_ptr<VideoStream> Open(const fs::path& p, std::string& error) { return backend.Open(p, error); }
  LazyVideoBackend backend;
  test::TempDir dir;
};

TEST_F(FfmpegVideo, TheLengthAndSizeComeFromTheFileBeforeAnyPicture) {
  // A copy without the sidecar: only the container can tell.
  fs::copy_file(kIntro, dir / "clip.mp4");
  std::string error;
  auto s = Open(dir / "clip.mp4", error);
  ASSERT_TRUE(s) << error;
  EXPECT_NEAR(s->length(), 3.0, 0.05);
  EXPECT_EQ(s->width(), intro::kWidth);
  EXPECT_EQ(s->height(), intro::kHeight);

  // The same through the scene's player, with the decoder installed as the window installs it.
  World world;
  SetVideoBackend(&backend);
  auto* player = world.CreateGameObject("Video")->AddComponent<VideoPlayer>();
  player->url = (dir / "clip.mp4").string();
  EXPECT_TRUE(player->Prepare());
  EXPECT_NEAR(player->length(), 3.0, 0.05);
  EXPECT_FALSE(player->isPlaying());
  SetVideoBackend(nullptr);
}

TEST_F(FfmpegVideo, PicturesFollowTheTimeAskedForAndARewindStartsAgain) {
  std::string error;
  auto s = Open(kIntro, error);
  ASSERT_TRUE(s) << error;
  const VideoImage* first = WaitFrame(*s, 0.0, 0.0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->seconds, 0.0);
  ASSERT_EQ(first->rgba.size(), std::size_t(intro::kWidth) * intro::kHeight * 4);
  // The sky near the top, as drawn, within what the encoding loses.
  const int x = intro::kWidth / 2, y = intro::kHeight / 20;
  const auto sky = intro::SkyColour((y + 0.5f) / intro::kHeight);
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(int(first->rgba[(std::size_t(y) * intro::kWidth + x) * 4 + std::size_t(k)]), int(sky[std::size_t(k)]),
                12)
        << "channel " << k;

  // Never a picture ahead of the time asked for, and the one for 1 s once decoded.
  const VideoImage* later = WaitFrame(*s, 1.0, 0.99);
  ASSERT_TRUE(later);
  EXPECT_NEAR(later->seconds, 1.0, 0.02);
  EXPECT_LE(s->FrameAt(1.0)->seconds, 1.0);

  s->Rewind();
  const VideoImage* again = WaitFrame(*s, 0.0, 0.0);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->seconds, 0.0);
  EXPECT_TRUE(WaitExhausted(*s));
  EXPECT_EQ(s->error(), "");
}

TEST_F(FfmpegVideo, OnlyLocalFilesOpenNeverAddressesOrFFmpegsOwnProtocols) {
  const std::string local = kIntro.string();
  for (const std::string& address : {std::string("http://127.0.0.1:9/intro.mp4"), "concat:" + local + "|" + local,
                                     "subfile:,start,0,end,0,:" + local, "file:" + local, std::string("pipe:0")}) {
    SCOPED_TRACE(address);
    std::string error;
    EXPECT_FALSE(Open(address, error));
    EXPECT_NE(error, "");
  }
  // The player refuses an address before any decoder sees it.
  World world;
  SetVideoBackend(&backend);
  auto* player = world.CreateGameObject("Video")->AddComponent<VideoPlayer>();
  player->url = "http://127.0.0.1:9/intro.mp4";
  EXPECT_FALSE(player->Play());
  SetVideoBackend(nullptr);
}

TEST_F(FfmpegVideo, DamagedAndCutOffFilesEndWithAReasonAndNeverCrash) {
  const std::string whole = ReadAll(kIntro);
  ASSERT_GT(whole.size(), 10000u);
  std::mt19937 random(7);
  std::string garbage(64 * 1024, '\0');
  for (char& c : garbage) c = char(random());
  // The file's own header followed by noise: it opens, and its pictures are damaged.
  std::string noisyTail = whole.substr(0, whole.size() / 4) + garbage;
  struct Case {
    const char* name;
    std::string bytes;
    bool opens;
  };
  const Case cases[] = {
      {"empty", "", false},
      {"garbage", garbage, false},
      {"header only", whole.substr(0, 600), false},
      {"cut at a third", whole.substr(0, whole.size() / 3), true},
      {"noise after a quarter", noisyTail, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "bad.mp4";
    Write(file, c.bytes);
    std::string error;
    auto s = Open(file, error);
    if (!c.opens) {
      EXPECT_FALSE(s);
      EXPECT_NE(error, "");
      continue;
    }
    ASSERT_TRUE(s) << error;
    EXPECT_NEAR(s->length(), 3.0, 0.05) << "the index says three seconds";
    ASSERT_TRUE(WaitExhausted(*s));
    // The pictures end well before the three seconds the index promises.
    const VideoImage* last = s->FrameAt(1e9);
    EXPECT_LT(last ? last->seconds : 0.0, 2.5);

    // In the scene the player ends early and says so.
    World world;
    lbtest::MemoryEvents events;
    world.SetEventSink(&events);
    SetVideoBackend(&backend);
    auto* player = world.CreateGameObject("Video")->AddComponent<VideoPlayer>();
    player->url = file.string();
    ASSERT_TRUE(player->Play());
    InputState input;
    int frames = 0;
    while (!player->finished() && frames < 200) {
      world.RunFrame(input, 1.0 / 30.0);
      ++frames;
      // Let the decoder keep up, so the clip ends where its pictures end.
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_TRUE(player->finished());
    EXPECT_LE(frames, 100);
    SetVideoBackend(nullptr);
  }
}

TEST(VideoModule, AMissingModuleIsOneReasonAndPlayersOnlyKeepTime) {
  LazyVideoBackend backend("/nonexistent/lanebeat-video-ffmpeg.so");
  std::string error;
  EXPECT_FALSE(backend.Open(kIntro, error));
  EXPECT_NE(error.find("cannot be loaded"), std::string::npos) << error;
  EXPECT_FALSE(backend.loaded());

  // The player then keeps time by the sidecar, as a headless one does.
  World world;
  SetVideoBackend(&backend);
  auto* player = world.CreateGameObject("Video")->AddComponent<VideoPlayer>();
  player->url = kIntro.string();
  EXPECT_TRUE(player->Play());
  EXPECT_NEAR(player->length(), 3.0, 1e-9);
  EXPECT_FALSE(player->decoding());
  SetVideoBackend(nullptr);
}

}  // namespace
