// The replay file on its own: every field comes back as written, damaged or hostile bytes are
// refused with a reason and bounded work, a window-like timeline codes small, and the replay
// folder keeps the last runs and each song's best.
#include "app/ReplayFile.h"
#include "app/ReplayFolder.h"
#include "app/ReplayPrefs.h"
#include "backends/headless/MemoryPreferences.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <random>

namespace {

using namespace lb::app;

/// A timeline like a 60 Hz window's: frame times around 16.7 ms with a little jitter (rounded
/// to milliseconds as the recorder does), a jump press every second or so, now and then a resize,
/// and the sound a browser's device takes: 1024 frames a pull on its own 48 kHz clock.
Replay WindowLikeRun(double seconds, double hz, unsigned seed) {
  Replay r;
  r.gameVersion = GameVersion();
  r.seed = seed;
  r.song = "builtin:0";
  std::mt19937 rng(seed);
  std::normal_distribution<double> jitter(0.0, 0.0003);
  double carry = 0.0, sound = 0.0;
  for (double t = 0.0; t < seconds;) {
    ReplayFrame f;
    const double raw = 1.0 / hz + jitter(rng), want = raw + carry;
    f.dt = double(10 * std::llround(want / 1e-3)) * 1e-4;
    carry = want - f.dt;
    t += f.dt;
    for (sound += raw * 48000.0; sound >= 1024.0; sound -= 1024.0) f.audio += 1024;
    const long n = long(r.frames.size());
    if (n % 70 == 0) f.pointerBits = 3;
    else if (n % 70 == 4) f.pointerBits = 4;
    else if (n % 70 < 4) f.pointerBits = 2;
    f.pointer = {float(100 + n % 7 * 50), 700.0f};
    r.frames.push_back(f);
  }
  return r;
}

TEST(ReplayFile, EveryFieldComesBack) {
  Replay r = WindowLikeRun(5.0, 144.0, 3);
  r.songHash = "abc";
  r.songAnalysis = std::string(300, 'x');
  r.settings = R"({"course":{"a":1}})";
  r.firstScene = "IntroScene";
  r.clockUtcTicks = -123456789;
  r.clockOffsetTicks = 36000000000;
  r.prefs = {{"KORVA_COINS", 'i', -5, 0.0f, ""}, {"Vol", 'f', 0, 0.25f, ""}, {"Next", 's', 0, 0.0f, "2027-01-01"}};
  r.claim = {12, 3, 1, 2, 0xfeedfacecafebeefull};
  r.texts = {"Ann & Bo"};
  r.frames[10].text = 0;
  r.frames[11].dt = 1.0 / 30.0;  // not whole ticks: kept as it stands
  r.frames[12].keysHeld = 0x4001;
  r.frames[12].keysDown = 0x0001;
  r.frames[13].screen = {1080, 1920};
  r.frames[14].quit = true;
  Replay back;
  std::string error;
  ASSERT_TRUE(DecodeReplay(EncodeReplay(r), back, error)) << error;
  EXPECT_EQ(back.gameVersion, r.gameVersion);
  EXPECT_EQ(back.seed, r.seed);
  EXPECT_EQ(back.songHash, "abc");
  EXPECT_EQ(back.songAnalysis, r.songAnalysis);
  EXPECT_EQ(back.settings, r.settings);
  EXPECT_EQ(back.firstScene, "IntroScene");
  EXPECT_EQ(back.clockUtcTicks, r.clockUtcTicks);
  EXPECT_EQ(back.clockOffsetTicks, r.clockOffsetTicks);
  ASSERT_EQ(back.prefs.size(), 3u);
  EXPECT_EQ(back.prefs[0].i, -5);
  EXPECT_EQ(back.prefs[1].f, 0.25f);
  EXPECT_EQ(back.prefs[2].s, "2027-01-01");
  EXPECT_EQ(back.claim, r.claim);
  EXPECT_EQ(back.texts, r.texts);
  ASSERT_EQ(back.frames.size(), r.frames.size());
  for (std::size_t i = 0; i < r.frames.size(); ++i) ASSERT_TRUE(back.frames[i] == r.frames[i]) << "frame " << i;
  EXPECT_EQ(back.Length(), r.Length());
}

std::string Deflated(const std::string& raw) {
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
  out.resize(size);
  return out;
}

TEST(ReplayFile, DamagedAndHostileFilesAreRefused) {
  const std::string good = EncodeReplay(WindowLikeRun(10.0, 60.0, 1));
  std::string bomb = "LBRP";
  bomb.push_back(char(kReplayFormatVersion));
  bomb += Deflated(std::string(std::size_t{64} << 20, '\0'));
  std::string older = good;
  older[4] = char(kReplayFormatVersion - 1);
  // Each frame's count is one a frame can take, but all of it is hours of sound for 10 s.
  Replay loud = WindowLikeRun(10.0, 60.0, 1);
  for (ReplayFrame& f : loud.frames) f.audio = kMaxAudioPerFrame;
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "not a replay"},
      {"another file", "PK\x03\x04 not ours", "not a replay"},
      {"an older format", older, "replay format"},
      {"cut short", good.substr(0, good.size() / 2), "damaged compressed data"},
      {"bytes after the stream", good + "xx", "damaged compressed data"},
      {"a deflate bomb", bomb, "inflates past the size limit"},
      {"more sound than the timeline", EncodeReplay(loud), "overlong sound"},
      {"garbage inflated", "LBRP" + std::string(1, char(kReplayFormatVersion)) + Deflated(std::string(4000, '\xff')),
       "damaged"},
  };
  for (const auto& c : cases) {
    Replay out;
    std::string error;
    EXPECT_FALSE(DecodeReplay(c.bytes, out, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

TEST(ReplayFile, AThreeMinuteWindowRunCodesUnderEightKilobytes) {
  // At 144 Hz a third of the frames sees a pull of sound, and which one wobbles with the frame
  // times' rounding: about 0.8 KB more than the input and times alone (7.4 KB).
  for (const auto& [hz, limit] : {std::pair{30.0, 8192u}, std::pair{60.0, 8192u}, std::pair{144.0, 9216u}}) {
    const std::string bytes = EncodeReplay(WindowLikeRun(180.0, hz, 7));
    EXPECT_LT(bytes.size(), limit) << hz << " Hz";
  }
}

TEST(ReplayFolder, KeepsTheLastTwentyAndEachSongsBest) {
  lb::test::TempDir dir;
  const auto folder = dir / "replays";
  for (int n = 1; n <= 22; ++n) {
    Replay r = WindowLikeRun(1.0, 30.0, unsigned(n));
    r.claim.score = n == 5 ? 1000 : n;
    KeepRunReplay(folder, r);
  }
  int last = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    last += e.path().filename().string().rfind("last-", 0) == 0;
  EXPECT_EQ(last, kKeptLastRuns);
  EXPECT_FALSE(std::filesystem::exists(folder / "last-000002.lbr"));
  EXPECT_TRUE(std::filesystem::exists(folder / "last-000022.lbr"));
  Replay best;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(folder / "best-builtin-0.lbr", best, error)) << error;
  EXPECT_EQ(best.claim.score, 1000);
  EXPECT_EQ(best.seed, 5u);
  // A damaged best is one line and gives way to the next run.
  std::ofstream(folder / "best-builtin-0.lbr") << "damaged";
  lb::test::LogCapture log;
  Replay next = WindowLikeRun(1.0, 30.0, 99);
  next.claim.score = 1;
  KeepRunReplay(folder, next);
  EXPECT_EQ(log.Count("best-builtin-0.lbr"), 1);
  ASSERT_TRUE(ReadReplayFile(folder / "best-builtin-0.lbr", best, error)) << error;
  EXPECT_EQ(best.seed, 99u);
}

TEST(ReplayPrefs, KeepsFirstReadsAndNeverTheName) {
  lb::MemoryPreferences store;
  store.SetInt("KORVA_COINS", 40);
  store.SetFloat("Volume", 0.5f);
  store.SetString("PlayerName", "Ann");
  RecordingPreferences rec(store);
  EXPECT_EQ(rec.GetInt("KORVA_COINS"), 40);
  rec.SetInt("KORVA_COINS", 41);
  EXPECT_EQ(rec.GetInt("KORVA_COINS"), 41);
  EXPECT_EQ(rec.GetFloat("Volume"), 0.5f);
  EXPECT_EQ(rec.GetString("PlayerName"), "Ann");
  rec.SetInt("Written", 1);
  EXPECT_EQ(rec.GetInt("Written"), 1);
  const auto& reads = rec.firstReads();
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].key, "KORVA_COINS");
  EXPECT_EQ(reads[0].i, 40);
  EXPECT_EQ(reads[1].key, "Volume");
  lb::MemoryPreferences replayed;
  LoadReplayPrefs(reads, replayed);
  EXPECT_EQ(replayed.GetInt("KORVA_COINS"), 40);
  EXPECT_FALSE(replayed.HasKey("PlayerName"));
}

}  // namespace
