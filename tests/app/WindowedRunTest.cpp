// The game in a window under X (a private Xvfb when there is no display): it opens on the intro,
// whose video is on screen and which hands over to the game by itself or at a tap; in the game a
// scripted tap starts a run, and a screenshot 300 frames later shows the course and the in-game
// header where the start screen showed its title. These runs draw on the fixed clock, so their
// game time costs only its drawing; one short run keeps real time and the frame-rate cap.
#include "IntroFrames.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  bool Load(const fs::path& p) {
    int n = 0;
    unsigned char* data = stbi_load(p.c_str(), &width, &height, &n, 3);
    if (!data) return false;
    rgb.assign(data, data + std::size_t(width) * height * 3);
    stbi_image_free(data);
    return true;
  }
  /// Mean absolute difference per channel over a rectangle, against another picture of the same size.
  double Difference(const Picture& o, int x0, int y0, int x1, int y1) const {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        for (int c = 0; c < 3; ++c) {
          const std::size_t i = (std::size_t(y) * width + x) * 3 + c;
          sum += std::abs(int(rgb[i]) - int(o.rgb[i]));
        }
    return sum / (double(x1 - x0) * (y1 - y0) * 3);
  }
  /// How many distinct colours (quantised to 4 bits a channel) the picture uses.
  int Colours() const {
    std::vector<bool> seen(4096);
    int count = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
      const int key = (rgb[i] >> 4) << 8 | (rgb[i + 1] >> 4) << 4 | (rgb[i + 2] >> 4);
      if (!seen[std::size_t(key)]) ++count, seen[std::size_t(key)] = true;
    }
    return count;
  }
};

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class WindowedRun : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why;
    if (!lb::test::EnsureDisplay(why)) GTEST_SKIP() << "no X display for the windowed game: " << why;
    dir = fs::temp_directory_path() / ("lb-window-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  int Run(const std::string& args) {
    // Leaks are checked by the headless runs; here Mesa's and Xlib's lifetime caches would be noise.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(LB_GAME_BINARY) + " --data-dir " +
                            (dir / "data").string() + " " + args + " 2>" + (dir / "stderr.txt").string();
    return std::system(cmd.c_str());
  }
  fs::path dir;
};

// The window on the headless clock, at the frame rate the real-time runs are capped at here
// (no vsync on Xvfb): a frame is the same 1/60 s of game time, only not waited for.
const std::string kFixedClock = "--fixed-clock --fps 60 ";

// The event lines named `name`, as text.
std::vector<std::string> Lines(const std::string& events, const std::string& name) {
  std::vector<std::string> out;
  std::istringstream in(events);
  for (std::string line; std::getline(in, line);)
    if (line.find("\"event\":\"" + name + "\"") != std::string::npos) out.push_back(line);
  return out;
}

// The game time of an event line ("time":T).
double TimeOf(const std::string& line) {
  const std::size_t at = line.find("\"time\":");
  return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + 7);
}

TEST_F(WindowedRun, TheWindowOpensOnTheIntroVideoWhichHandsOverToTheGame) {
  const std::string events = (dir / "events.jsonl").string();
  ASSERT_EQ(Run(kFixedClock + "--frames 30 --screenshot " + (dir / "intro.png").string() + " --events " + events), 0)
      << Read(dir / "stderr.txt");
  std::vector<std::string> scenes = Lines(Read(events), "scene");
  ASSERT_EQ(scenes.size(), 1u) << Read(events);
  EXPECT_NE(scenes[0].find("IntroScene"), std::string::npos);
  // A picture of the video fills the window: its sky near the top, as the generator drew it.
  Picture intro;
  ASSERT_TRUE(intro.Load(dir / "intro.png"));
  const int x = intro.width / 2, y = intro.height / 20;
  const auto sky = lb::intro::SkyColour((float(y) + 0.5f) / float(intro.height));
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(int(intro.rgb[(std::size_t(y) * intro.width + x) * 3 + k]), int(sky[std::size_t(k)]), 16)
        << "channel " << k << ": the video is not on screen";
  EXPECT_GT(intro.Colours(), 8) << "one flat colour is not a picture of the video";

  // Left alone, the intro lasts its video's three seconds and hands over to the game scene.
  ASSERT_EQ(Run(kFixedClock + "--seconds 4 --events " + events), 0) << Read(dir / "stderr.txt");
  scenes = Lines(Read(events), "scene");
  ASSERT_EQ(scenes.size(), 2u) << Read(events);
  EXPECT_NE(scenes[1].find("GameScene"), std::string::npos);
  EXPECT_GE(TimeOf(scenes[1]), 2.9);
  EXPECT_LE(TimeOf(scenes[1]), 3.4);
}

TEST_F(WindowedRun, ATapSkipsTheIntro) {
  const std::string events = (dir / "events.jsonl").string();
  std::ofstream(dir / "tap.txt") << "10 down 270 480\n11 up\n";
  ASSERT_EQ(Run(kFixedClock + "--input " + (dir / "tap.txt").string() + " --frames 40 --events " + events), 0)
      << Read(dir / "stderr.txt");
  const std::string text = Read(events);
  const std::vector<std::string> scenes = Lines(text, "scene");
  ASSERT_EQ(scenes.size(), 2u) << text;
  EXPECT_NE(scenes[1].find("GameScene"), std::string::npos);
  EXPECT_LT(TimeOf(scenes[1]), 1.5) << "the tap did not cut the intro short";
  const std::vector<std::string> video = Lines(text, "video");
  ASSERT_EQ(video.size(), 2u) << text;
  EXPECT_NE(video[1].find("\"op\":\"stop\""), std::string::npos);
}

TEST_F(WindowedRun, ATapStartsARunThatTheScreenshotShows) {
  // Real time: the window's frame times end the run, in the log and in the quit event, and the
  // frames late for the cap are counted.
  const std::string startEvents = (dir / "start.jsonl").string();
  ASSERT_EQ(
      Run("--scene GameScene --frames 20 --screenshot " + (dir / "start.png").string() + " --events " + startEvents), 0)
      << Read(dir / "stderr.txt");
  std::string events = Read(startEvents);
  std::size_t quit = events.find("\"event\":\"quit\"");
  ASSERT_NE(quit, std::string::npos);
  for (const char* field : {"\"frameMedianMs\":", "\"frameP99Ms\":", "\"lateFrames\":"})
    EXPECT_NE(events.find(field, quit), std::string::npos) << field;
  EXPECT_NE(Read(dir / "stderr.txt").find("frame times: median "), std::string::npos);

  std::ofstream(dir / "tap.txt") << "20 down 270 600\n22 up\n";
  ASSERT_EQ(Run(kFixedClock + "--scene GameScene --input " + (dir / "tap.txt").string() + " --frames 322 --events " +
                (dir / "events.jsonl").string() + " --screenshot " + (dir / "run.png").string()),
            0)
      << Read(dir / "stderr.txt");
  events = Read(dir / "events.jsonl");
  EXPECT_NE(events.find("\"new\":\"Playing\""), std::string::npos) << "the tap started no run";
  // On the fixed clock the game time is the frames', and the frame times are still the real ones.
  const std::vector<std::string> quits = Lines(events, "quit");
  ASSERT_EQ(quits.size(), 1u);
  EXPECT_NEAR(TimeOf(quits[0]), 321.0 / 60.0, 1e-5) << quits[0];
  EXPECT_NE(quits[0].find("\"frameMedianMs\":"), std::string::npos) << quits[0];

  Picture start, run;
  ASSERT_TRUE(start.Load(dir / "start.png"));
  ASSERT_TRUE(run.Load(dir / "run.png"));
  ASSERT_EQ(start.width, run.width);
  ASSERT_EQ(start.height, run.height);
  EXPECT_GT(run.Colours(), 40) << "the course is not drawn: the frame is nearly one colour";
  // The score label sits under the header, where the start screen has its title.
  const int w = run.width, h = run.height;
  EXPECT_GT(run.Difference(start, w / 5, h / 10, w * 4 / 5, h * 2 / 9), 8.0);
}

// Without OpenGL (SDL's dummy video driver has none) the game says why in one error line and
// exits non-zero instead of crashing.
TEST(WindowlessRun, NoOpenGlIsOneErrorLineAndAFailingExit) {
  const std::string tag = "lb-nogl-" + std::to_string(::getpid());
  const fs::path err = fs::temp_directory_path() / (tag + ".txt"), data = fs::temp_directory_path() / tag;
  const std::string cmd = "SDL_VIDEODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " + std::string(LB_GAME_BINARY) +
                          " --data-dir " + data.string() + " --frames 5 2>" + err.string();
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string text = Read(err);
  std::size_t errors = 0;
  for (std::size_t at = text.find("[error]"); at != std::string::npos; at = text.find("[error]", at + 1)) ++errors;
  EXPECT_EQ(errors, 1u) << text;
  EXPECT_NE(text.find("OpenGL"), std::string::npos) << text;
  std::error_code ec;
  fs::remove(err, ec);
  fs::remove_all(data, ec);
}

}  // namespace
