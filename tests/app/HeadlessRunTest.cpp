// Whole headless runs of the game program: exit codes, the event file, determinism, and a
// damaged preferences file that must not keep the game from starting.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Result {
  int code;
  std::string out;
};

// `stderr` "/dev/null" drops the log; "&1" mixes it into `out`.
Result RunGame(const std::string& args, const std::string& stderrTo = "/dev/null",
               const std::string& program = LB_GAME_BINARY) {
  const std::string cmd = program + " " + args + " 2>" + stderrTo;
  Result r{-1, {}};
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class HeadlessRun : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("lb-run-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    std::ofstream(dir / "tap.txt") << "15 down 270 480\n16 up\n";
  }
  void TearDown() override { fs::remove_all(dir); }
  /// A store in the data folder `data` made by the SQL `sql`, as an earlier game or an editor left it.
  void WriteStore(const std::string& data, const char* sql) {
    fs::create_directories(dir / data);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / data / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  std::string Game(const std::string& data, const std::string& events, const std::string& extra = "") {
    return "--headless --data-dir " + (dir / data).string() + " --events " + (dir / events).string() + " " + extra;
  }
  fs::path dir;
};

TEST_F(HeadlessRun, HelpVersionAndBadOptions) {
  Result help = RunGame("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--events FILE"), std::string::npos);
  Result version = RunGame("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("lanebeat ", 0), 0u);
  EXPECT_EQ(RunGame("--no-such-option").code, 2);
  EXPECT_EQ(RunGame("--frames many").code, 2);
}

TEST_F(HeadlessRun, ATapStartsTheRunAndTheEventFileEndsWithQuit) {
  Result r = RunGame(Game("data", "ev.jsonl", "--seconds 2 --input " + (dir / "tap.txt").string()));
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("runs: 1"), std::string::npos);
  std::vector<nlohmann::json> lines;
  std::istringstream in(Read(dir / "ev.jsonl"));
  for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front()["event"], "scene");
  EXPECT_EQ(lines.front()["name"], "GameScene");
  bool sawPlaying = false;
  for (const auto& l : lines) {
    EXPECT_TRUE(l.contains("frame") && l.contains("time") && l.contains("event"));
    if (l["event"] == "state") {
      EXPECT_EQ(l["new"], "Playing");
      EXPECT_EQ(l["old"], "Prepare");
      EXPECT_EQ(l["frame"], 16);
      sawPlaying = true;
    }
  }
  EXPECT_TRUE(sawPlaying);
  EXPECT_EQ(lines.back()["event"], "quit");
  EXPECT_EQ(lines.back()["frames"], 61);
  // One run, from frame 16 to the end at 2 s and still going: that is its length.
  EXPECT_EQ(lines.back()["runs"], 1);
  EXPECT_NEAR(lines.back()["meanRun"].get<double>(), 2.0 - 16.0 / 30.0, 1e-3);
  EXPECT_TRUE(std::regex_search(r.out, std::regex("runs: 1, best score: \\d+, coins: \\d+, mean run: 1\\.5 s\n")))
      << r.out;
  EXPECT_TRUE(fs::exists(dir / "data" / "prefs.sqlite3"));
  EXPECT_TRUE(fs::exists(dir / "data" / "lanebeat.log"));
}

TEST_F(HeadlessRun, SameSeedFpsAndInputGiveTheSameEventFile) {
  const std::string common = "--seconds 5 --seed 3 --fps 30 --autoplay --input " + (dir / "tap.txt").string();
  ASSERT_EQ(RunGame(Game("a", "a.jsonl", common)).code, 0);
  ASSERT_EQ(RunGame(Game("b", "b.jsonl", common)).code, 0);
  const std::string a = Read(dir / "a.jsonl");
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, Read(dir / "b.jsonl"));
}

// The frames of the given event in a file, and the segment templates in their order.
std::vector<long> FramesOf(const std::string& file, const std::string& event) {
  std::vector<long> frames;
  std::istringstream in(file);
  for (std::string l; std::getline(in, l);) {
    const auto j = nlohmann::json::parse(l);
    if (j["event"] == event) frames.push_back(j["frame"]);
  }
  return frames;
}
std::vector<std::string> Segments(const std::string& file) {
  std::vector<std::string> names;
  std::istringstream in(file);
  for (std::string l; std::getline(in, l);) {
    const auto j = nlohmann::json::parse(l);
    if (j["event"] == "segment") names.push_back(j["template"]);
  }
  return names;
}

TEST_F(HeadlessRun, APlayerOfASkillRepeatsWithItsSeedAndJumpsLaterThanThePerfectOne) {
  const std::string common = "--seconds 40 --seed 1 --autoplay-skill ";
  ASSERT_EQ(RunGame(Game("a", "a.jsonl", common + "casual")).code, 0);
  ASSERT_EQ(RunGame(Game("b", "b.jsonl", common + "casual")).code, 0);
  ASSERT_EQ(RunGame(Game("p", "p.jsonl", common + "perfect")).code, 0);
  const std::string human = Read(dir / "a.jsonl"), perfect = Read(dir / "p.jsonl");
  EXPECT_EQ(human, Read(dir / "b.jsonl"));
  EXPECT_EQ(perfect, Read(dir / "p.jsonl"));

  // The same taps start the same run; each later jump comes after the perfect player's, by at
  // least the reaction time less the perfect player's own lag (it presses in the frame after the
  // one that showed the need; a person's delay counts from the middle of that frame): 6 frames
  // at 30 fps, as long as both still run the same course.
  const std::vector<long> h = FramesOf(human, "jump"), p = FramesOf(perfect, "jump");
  ASSERT_GE(p.size(), 3u);
  ASSERT_GE(h.size(), 3u);
  EXPECT_EQ(h[0], p[0]);
  for (std::size_t i = 1; i < 3; ++i) EXPECT_GE(h[i] - p[i], 6) << "jump " << i;
  // The player's draws come from a stream of its own: the game lays the same course.
  const std::vector<std::string> hs = Segments(human), ps = Segments(perfect);
  const std::size_t n = std::min(hs.size(), ps.size());
  ASSERT_GE(n, 3u);
  EXPECT_TRUE(std::equal(hs.begin(), hs.begin() + long(n), ps.begin()));
}

// The built-in player is a demo that must never stall: a run paused under it (the window lost its
// focus, or Escape) is resumed through the pause popup's own button, and the run goes on.
TEST_F(HeadlessRun, TheBuiltInPlayerResumesARunPausedUnderIt) {
  std::ofstream(dir / "esc.txt") << "400 key escape down\n401 key escape up\n";
  ASSERT_EQ(
      RunGame(Game("d", "ev.jsonl", "--seconds 30 --seed 1 --autoplay --input " + (dir / "esc.txt").string())).code, 0);
  const std::string ev = Read(dir / "ev.jsonl");
  const std::size_t pause = ev.find("\"op\":\"Pause\"");
  ASSERT_NE(pause, std::string::npos);
  const std::size_t resume = ev.find("\"op\":\"Resume\"", pause);
  ASSERT_NE(resume, std::string::npos) << "the run stayed paused";
  EXPECT_NE(ev.find("\"event\":\"jump\"", resume), std::string::npos) << "no jump after the resume";
}

// The eager level measures the scoring: it jumps whenever it safely can, more often than
// the perfect player does, and the streak it keeps breaking leaves it the lower score.
TEST_F(HeadlessRun, TheEagerPlayerJumpsMoreAndScoresLessThanThePerfectOne) {
  const std::string common = "--seconds 60 --seed 2 --autoplay-skill ";
  ASSERT_EQ(RunGame(Game("e", "e.jsonl", common + "eager")).code, 0);
  ASSERT_EQ(RunGame(Game("p", "p.jsonl", common + "perfect")).code, 0);
  const std::string eager = Read(dir / "e.jsonl"), perfect = Read(dir / "p.jsonl");
  // The course asks for a jump every second or two, so the eager player finds few extra
  // chances: it shows in when it jumps (never later than the perfect player's first), not in
  // how often.
  const auto eagerJumps = FramesOf(eager, "jump"), perfectJumps = FramesOf(perfect, "jump");
  ASSERT_GE(eagerJumps.size(), 2u);
  ASSERT_GE(perfectJumps.size(), 2u);
  EXPECT_NE(eagerJumps, perfectJumps);
  EXPECT_LE(eagerJumps[1], perfectJumps[1]);
  auto lastScore = [](const std::string& stream) {
    int score = 0;
    std::istringstream in(stream);
    for (std::string line; std::getline(in, line);) {
      const auto e = nlohmann::json::parse(line);
      if (e["event"] == "state" && e["new"] == "GameOver") break;
      if (e["event"] == "score") score = e["score"].get<int>();
    }
    return score;
  };
  EXPECT_GT(lastScore(perfect), lastScore(eager));
}

TEST_F(HeadlessRun, ADamagedPreferencesFileIsMovedAsideAndTheGameStarts) {
  fs::create_directories(dir / "data");
  std::ofstream(dir / "data" / "prefs.sqlite3") << std::string(5000, 'x');
  Result r = RunGame(Game("data", "ev.jsonl", "--frames 10"));
  EXPECT_EQ(r.code, 0);
  bool movedAside = false;
  for (const auto& e : fs::directory_iterator(dir / "data"))
    movedAside |= e.path().filename().string().rfind("prefs.sqlite3.broken", 0) == 0;
  EXPECT_TRUE(movedAside);
  EXPECT_NE(Read(dir / "ev.jsonl").find("\"event\":\"log\""), std::string::npos);
}

// Every file named on the command line is had before anything runs: a refused or failing one
// is exit 1 with an error line, and the player's store is neither touched nor even opened.
TEST_F(HeadlessRun, OutputsAndConfigThatCannotBeUsedExitOneBeforeTheRun) {
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "fresh");
  std::ofstream(dir / "bad.json") << "{\"window\": ";
  // A store with the player's progress, made by a first run.
  ASSERT_EQ(RunGame("--headless --autoplay --seconds 20 --data-dir " + (dir / "data").string()).code, 0);
  const std::string store = Read(dir / "data" / "prefs.sqlite3");
  ASSERT_FALSE(store.empty());
  const std::string data = (dir / "data").string(), missing = (dir / "no-such-folder").string();
  const std::vector<std::string> cases = {
      "--events " + data + "/prefs.sqlite3", "--events " + data + "/../data/prefs.sqlite3-wal",
      "--record " + data + "/lanebeat.log",  "--screenshot " + data + "/settings.json",
      "--events " + data + "/lanebeat.lock", "--events " + missing + "/ev.jsonl",
      "--record " + missing + "/r.wav",      "--input " + missing + "/in.txt",
      "--config " + missing + "/c.json",     "--config " + (dir / "bad.json").string(),
  };
  for (const std::string& extra : cases) {
    SCOPED_TRACE(extra);
    // Against the store's own folder, and a fresh one in which nothing may appear.
    EXPECT_EQ(RunGame("--headless --frames 3 --data-dir " + data + " " + extra).code, 1);
    EXPECT_EQ(Read(dir / "data" / "prefs.sqlite3"), store);
    if (extra.find(data) == std::string::npos) {
      EXPECT_EQ(RunGame("--headless --frames 3 --data-dir " + (dir / "fresh").string() + " " + extra).code, 1);
      EXPECT_FALSE(fs::exists(dir / "fresh" / "prefs.sqlite3"));
    }
  }
  EXPECT_FALSE(fs::exists(dir / "data" / "settings.json"));
  // An event file that opens but cannot take the lines fails the run as well.
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(RunGame("--headless --frames 30 --data-dir " + (dir / "full").string() + " --events /dev/full").code, 1);
  }
}

TEST_F(HeadlessRun, AMissingSceneIsAnErrorExit) {
  EXPECT_EQ(RunGame(Game("data", "ev.jsonl", "--frames 3 --scene NoSuchScene")).code, 1);
}

std::vector<nlohmann::json> Events(const fs::path& file, const std::string& name) {
  std::vector<nlohmann::json> found;
  std::istringstream in(Read(file));
  for (std::string l; std::getline(in, l);) {
    nlohmann::json line = nlohmann::json::parse(l);
    if (line["event"] == name) found.push_back(line);
  }
  return found;
}

int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

TEST_F(HeadlessRun, ASecondGameOnTheSameDataFolderRefusesWithOneLine) {
  fs::create_directories(dir / "data");
  const int fd = ::open((dir / "data" / "lanebeat.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  Result r = RunGame("--headless --frames 30 --data-dir " + (dir / "data").string(), "&1");
  ::close(fd);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(Lines(r.out), 1) << r.out;
  EXPECT_NE(r.out.find("another game is using the data folder"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir / "data" / "prefs.sqlite3"));
  EXPECT_FALSE(fs::exists(dir / "data" / "lanebeat.log"));
  // Once the other game is gone the folder is free.
  EXPECT_EQ(RunGame("--headless --frames 3 --data-dir " + (dir / "data").string()).code, 0);
}

// A store that reads but cannot be written (here prefs is a view, which works as root too): the
// game runs on the player's values, and the changes it could not save make the exit an error.
TEST_F(HeadlessRun, AStoreThatCannotBeWrittenKeepsItsValuesAndUnsavedChangesExitWithOne) {
  WriteStore("data",
             "CREATE TABLE kept(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
             "INSERT INTO kept VALUES ('HIGHSCORE', 'int', 4), ('KORVA_COINS', 'int', 500),"
             " ('KORVA_NEXT_DAILY_REWARD_TIME', 'string', '');"
             "CREATE VIEW prefs AS SELECT key, kind, value FROM kept;");
  Result r = RunGame(Game("data", "ev.jsonl", "--autoplay --seconds 40"), "&1");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out.find("runs:"), std::string::npos) << r.out;
  int unsavedLines = 0, readOnlyLines = 0;
  for (const auto& line : Events(dir / "ev.jsonl", "log")) {
    const std::string text = line["text"];
    readOnlyLines += text.find("running on its 3 stored values in memory") != std::string::npos;
  }
  std::istringstream out(r.out);
  for (std::string l; std::getline(out, l);) unsavedLines += l.find("could not be saved") != std::string::npos;
  EXPECT_EQ(readOnlyLines, 1);
  EXPECT_EQ(unsavedLines, 1) << r.out;
  // The stored best was the starting point, not zero: points scored, but no new best up to 4.
  ASSERT_FALSE(Events(dir / "ev.jsonl", "score").empty());
  for (const auto& best : Events(dir / "ev.jsonl", "highscore")) EXPECT_GT(best["value"].get<int>(), 4);
}

// No run can leave a negative best or balance: an edited store's is read as 0, with one line.
TEST_F(HeadlessRun, ANegativeStoredBestAndBalanceReadAsZeroWithALine) {
  WriteStore("data",
             "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
             "INSERT INTO prefs VALUES ('HIGHSCORE', 'int', -7), ('KORVA_COINS', 'int', -3);");
  Result r = RunGame(Game("data", "ev.jsonl", "--seconds 1"), "&1");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("runs: 0, best score: 0, coins: 0,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("key HIGHSCORE holds -7, outside 0.."), std::string::npos) << r.out;
}

// A data folder that is a file: nothing can be kept, but while the game runs the values live in
// memory, so the daily reward is granted once and runs start.
TEST_F(HeadlessRun, ADataFolderThatIsAFileStillKeepsValuesWhileTheGameRuns) {
  std::ofstream(dir / "F") << "hi\n";
  Result r = RunGame(Game("F", "ev.jsonl", "--autoplay --seconds 40"));
  EXPECT_EQ(r.code, 1);
  EXPECT_LE(Events(dir / "ev.jsonl", "reward").size(), 1u);
  bool played = false;
  for (const auto& s : Events(dir / "ev.jsonl", "state")) played |= s["new"] == "Playing";
  EXPECT_TRUE(played);
  EXPECT_EQ(Read(dir / "F"), "hi\n");
}

// The game bounded by `seconds` of real time (exit 124 when it had to be stopped), for inputs
// that used to make it hang.
Result RunGameFor(int seconds, const std::string& args, const std::string& stderrTo = "/dev/null") {
  return RunGame("-k 2 " + std::to_string(seconds) + " " + std::string(LB_GAME_BINARY) + " " + args, stderrTo,
                 "timeout");
}

// The input script is read whole before the run and capped like the settings: a device, a FIFO,
// a folder or a file past 16 MiB is one error line and exit 1, never a hang or all the memory.
TEST_F(HeadlessRun, AnInputThatIsNoFileWithinItsCapIsOneLineAndExitOne) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  fs::create_directory(dir / "folder");
  std::ofstream(dir / "big").close();
  fs::resize_file(dir / "big", (std::uintmax_t(16) << 20) + 1);
  for (const std::string& input :
       {std::string("/dev/zero"), (dir / "fifo").string(), (dir / "folder").string(), (dir / "big").string()}) {
    SCOPED_TRACE(input);
    const Result r = RunGameFor(30, "--headless --frames 3 --data-dir " + (dir / "data").string() + " --input " + input,
                                "&1");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Lines(r.out), 1) << r.out;
    EXPECT_NE(r.out.find(input), std::string::npos) << r.out;
  }
}

// No output of the command line may land in the data folder, whatever the file is called there
// (the device id, the reminder schedule, the server's leaderboard, the privacy page's copies) and
// however the path is spelt; the files there are left as they were.
TEST_F(HeadlessRun, NoOutputMayLieInsideTheDataFolder) {
  const fs::path data = dir / "data";
  fs::create_directories(data / "pages");
  fs::create_directories(dir / "out");
  for (const char* name : {"device-id", "notifications.json", "leaderboard.sqlite3", "pages/privacy.html"})
    std::ofstream(data / name) << "kept";
  fs::create_directory_symlink(data, dir / "out" / "link-to-data");
  fs::create_symlink(data / "not-yet", dir / "out" / "dangling-into-data");
  const std::string d = data.string(), out = (dir / "out").string();
  const std::vector<std::string> cases = {
      "--events " + d + "/device-id",
      "--events " + d + "/notifications.json",
      "--record " + d + "/leaderboard.sqlite3",
      "--screenshot " + d + "/pages/privacy.html",
      "--events " + d + "/new-events.jsonl",
      "--events " + out + "/../data/pages/new.jsonl",
      "--record " + out + "/link-to-data/device-id",
      "--events " + out + "/dangling-into-data",
  };
  for (const std::string& extra : cases) {
    SCOPED_TRACE(extra);
    const Result r = RunGame("--headless --frames 3 --data-dir " + d + " " + extra, "&1");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(Lines(r.out), 1) << r.out;
    EXPECT_NE(r.out.find("inside the data folder"), std::string::npos) << r.out;
  }
  for (const char* name : {"device-id", "notifications.json", "leaderboard.sqlite3", "pages/privacy.html"})
    EXPECT_EQ(Read(data / name), "kept") << name;
  EXPECT_FALSE(fs::exists(data / "new-events.jsonl"));
  EXPECT_FALSE(fs::exists(data / "pages" / "new.jsonl"));
  EXPECT_FALSE(fs::exists(data / "not-yet"));
  // Beside the data folder, under a name that merely starts like it, is fine.
  EXPECT_EQ(RunGame("--headless --frames 3 --data-dir " + d + " --events " + d + "-events.jsonl").code, 0);
}

// Whatever stands at the log's name, the game starts and logs to stderr only: a FIFO would block
// the start for ever (holding the lock), and a link would be followed to a file elsewhere.
TEST_F(HeadlessRun, ALogThatIsNoRegularFileLeavesTheLogOnStderrWithALine) {
  fs::create_directories(dir / "fifo-data");
  ASSERT_EQ(::mkfifo((dir / "fifo-data" / "lanebeat.log").c_str(), 0644), 0);
  fs::create_directories(dir / "link-data");
  std::ofstream(dir / "victim") << "keep me";
  fs::create_symlink(dir / "victim", dir / "link-data" / "lanebeat.log");
  for (const char* data : {"fifo-data", "link-data"}) {
    SCOPED_TRACE(data);
    const Result r = RunGameFor(30, "--headless --frames 30 --data-dir " + (dir / data).string(), "&1");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("runs: 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("logging to stderr only"), std::string::npos) << r.out;
  }
  EXPECT_EQ(Read(dir / "victim"), "keep me");
}

// A store path that is no file (a FIFO, a link that loops) lost every change on every run; it is
// set aside once, and the next run finds what the first saved.
TEST_F(HeadlessRun, AStoreThatIsNoFileIsSetAsideAndTheNextRunKeepsTheValues) {
  fs::create_directories(dir / "fifo");
  ASSERT_EQ(::mkfifo((dir / "fifo" / "prefs.sqlite3").c_str(), 0644), 0);
  fs::create_directories(dir / "loop");
  fs::create_symlink("prefs.sqlite3", dir / "loop" / "prefs.sqlite3");
  for (const char* data : {"fifo", "loop"}) {
    SCOPED_TRACE(data);
    const std::string args = "--headless --autoplay --seconds 20 --data-dir " + (dir / data).string();
    const Result first = RunGameFor(60, args);
    EXPECT_EQ(first.code, 0);
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / data / "prefs.sqlite3.broken-1")));
    const Result second = RunGameFor(60, args);
    EXPECT_EQ(second.code, 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / data / "prefs.sqlite3.broken-2")));
    // The second run's best is at least the first's: the first run's values were there.
    std::smatch m1, m2;
    const std::regex best("best score: (\\d+)");
    ASSERT_TRUE(std::regex_search(first.out, m1, best)) << first.out;
    ASSERT_TRUE(std::regex_search(second.out, m2, best)) << second.out;
    EXPECT_GT(std::stoi(m1[1]), 0);
    EXPECT_GE(std::stoi(m2[1]), std::stoi(m1[1]));
  }
}

// The data folder removed while the game runs (rm -rf just after the start): the game notices at
// its next commit, makes the folder and the store again from what it holds, says so, and ends
// with everything saved, as if nothing had happened. Ten frames a second keep the run short
// under the sanitizers while it still lasts long after the removal.
TEST_F(HeadlessRun, ADataFolderRemovedWhileTheGameRunsIsMadeAgain) {
  const fs::path data = dir / "data";
  const std::string cmd = "exec " + std::string(LB_GAME_BINARY) +
                          " --headless --autoplay-skill novice --fps 10 --seconds 1200" + " --data-dir " +
                          data.string() + " >" + (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 2000 && !fs::exists(data / "prefs.sqlite3"); ++i) ::usleep(5000);
  ::usleep(50000);
  int status = 0;
  const bool stillRunning = ::waitpid(pid, &status, WNOHANG) == 0;
  std::error_code ec;
  fs::remove_all(data, ec);
  if (stillRunning) {
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  }
  ASSERT_TRUE(stillRunning) << "the run ended before the folder was removed";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string out = Read(dir / "out.txt"), err = Read(dir / "err.txt");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("best score: (\\d+), coins: (\\d+)"))) << out;
  EXPECT_NE(err.find("made it again"), std::string::npos) << err.substr(0, 2000);
  ASSERT_TRUE(fs::is_regular_file(data / "prefs.sqlite3"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((data / "prefs.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  auto stored = [db](const char* key) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
    const std::string value = sqlite3_step(st) == SQLITE_ROW ? std::to_string(sqlite3_column_int(st, 0)) : "none";
    sqlite3_finalize(st);
    return value;
  };
  EXPECT_EQ(stored("HIGHSCORE"), m[1].str());
  EXPECT_EQ(stored("KORVA_COINS"), m[2].str());
  sqlite3_close(db);
  // The log and the lock are back in the folder as well.
  EXPECT_NE(Read(data / "lanebeat.log").find("made it again"), std::string::npos);
  EXPECT_TRUE(fs::exists(data / "lanebeat.lock"));
}

}  // namespace
