// Checked runs end to end, on SQLite and on a three-node Redis Cluster: a run the game recorded
// is ranked on its song's checked board and given back by id; each forged upload is refused
// with a clear answer and never ranked; a full queue answers 503.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "ForkChecker.h"
#include "RedisStore.h"
#include "ServerTestSupport.h"
#include "SqliteStore.h"
#include "app/ReplayFile.h"
#include "support/ClickWav.h"
#include "support/DailyRuns.h"
#include "platform/Clock.h"

namespace lbs::test {
namespace run_check {

/// A run the game itself recorded (headless, the novice player, to its first game over).
const std::string& GenuineRun() {
  static const std::string bytes = [] {
    lb::test::TempDir dir;
    const std::string cmd = std::string(LB_GAME_BINARY) + " --headless --autoplay-skill novice --seed 6 --seconds 40" +
                            " --data-dir " + dir.Path().string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir / "replays/last-000001.lbr", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  return bytes;
}

/// A run of the daily course to its game over, on `day` (or today when empty).
std::string DailyRunOn(const std::string& day) {
  std::string bytes = lb::test::RecordDailyRun(LB_GAME_BINARY, day);
  EXPECT_FALSE(bytes.empty()) << "the game kept no daily replay";
  return bytes;
}

/// A run on a song of the player's own, to its first game over (the replay carries the song's
/// analysis).
const std::string& GenuineImportedRun() {
  static const std::string bytes = [] {
    lb::test::TempDir dir;
    lb::test::WriteClickWav(dir / "mine.wav", 112.0, 60.0);
    const std::string cmd = std::string(LB_GAME_BINARY) + " --headless --autoplay-skill novice --seed 6 --seconds 130" +
                            " --song " + (dir / "mine.wav").string() + " --data-dir " + (dir / "d").string() +
                            " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir / "d/replays/last-000001.lbr", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_FALSE(s.str().empty()) << "the run on the imported song kept no replay";
    return s.str();
  }();
  return bytes;
}

lb::app::Replay Decoded(const std::string& bytes = GenuineRun()) {
  lb::app::Replay r;
  std::string error;
  EXPECT_TRUE(lb::app::DecodeReplay(bytes, r, error)) << error;
  return r;
}

std::string Post(int port, const std::string& name, const std::string& body, int timeoutMs = 10000) {
  const std::string raw = "POST /v1/runs?name=" + Encode(name) + "&region=eu HTTP/1.1\r\nHost: x\r\n" +
                          "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return Exchange(port, raw, timeoutMs);
}

/// A body of the replay format that inflates far past what any replay holds (~250 MB).
std::string InflatesHuge() {
  std::string out = "LBRP";
  out.push_back(char(lb::app::kReplayFormatVersion));
  z_stream z{};
  deflateInit(&z, 9);
  const std::string zeros(1 << 20, '\0');
  std::string buf(1 << 16, '\0');
  for (int i = 0; i < 250; ++i) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = uInt(zeros.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf.data());
      z.avail_out = uInt(buf.size());
      deflate(&z, i == 249 ? Z_FINISH : Z_NO_FLUSH);
      out.append(buf.data(), buf.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

struct Forgery {
  const char* name;
  std::string body;
  const char* reason;
};

std::vector<Forgery> Forgeries() {
  std::vector<Forgery> f;
  auto forged = [&f](const char* name, const char* reason, auto change) {
    lb::app::Replay r = Decoded();
    change(r);
    f.push_back({name, lb::app::EncodeReplay(r), reason});
  };
  forged("a changed score", "reaches score", [](lb::app::Replay& r) { r.claim.score += 100; });
  forged("a changed seed", "", [](lb::app::Replay& r) { r.seed += 1; });
  forged("a truncated timeline", "", [](lb::app::Replay& r) { r.frames.resize(r.frames.size() * 2 / 3); });
  forged("a padded timeline", "", [](lb::app::Replay& r) {
    lb::app::ReplayFrame idle = r.frames.back();
    idle.pointerBits = 0;
    idle.keysDown = idle.keysHeld = 0;
    r.frames.insert(r.frames.end(), 300, idle);
  });
  forged("a replay of another song", "song", [](lb::app::Replay& r) { r.song = "builtin:1"; });
  forged("a built-in run passed off as an imported song's", "carries no analysis",
         [](lb::app::Replay& r) { r.song = "imported:" + std::string(64, 'a'); });
  {
    // The course is laid from the enclosed analysis: one with its bars a quarter second later
    // lays another course.
    lb::app::Replay r = Decoded(GenuineImportedRun());
    nlohmann::json a = nlohmann::json::parse(r.songAnalysis);
    for (const char* list : {"beats", "downbeats"})
      for (auto& t : a[list]) t = t.get<double>() + 0.25;
    r.songAnalysis = a.dump();
    f.push_back({"an imported song's analysis changed", lb::app::EncodeReplay(r), ""});
  }
  forged("hand-made input that jumps at random", "", [](lb::app::Replay& r) {
    std::mt19937 rng(5);
    for (std::size_t i = 200; i < r.frames.size(); ++i) {
      r.frames[i].pointerBits = (rng() % 3 == 0) ? 3 : 0;
      r.frames[i].pointer = {float(rng() % 540), float(rng() % 960)};
    }
  });
  forged("an older game version", "game version", [](lb::app::Replay& r) { r.gameVersion = "0.0.1"; });
  std::string older = GenuineRun();
  older[4] = char(lb::app::kReplayFormatVersion - 1);
  f.push_back({"an older replay format", older, "replay format"});
  f.push_back({"a body that inflates to hundreds of megabytes", InflatesHuge(), "size limit"});
  f.push_back({"no replay at all", "GIF89a", "not a replay"});
  return f;
}

enum class RunBackend { Sqlite, RedisCluster };

class RunCheck : public ::testing::TestWithParam<RunBackend> {
protected:
  void SetUp() override {
    std::string error;
    if (GetParam() == RunBackend::Sqlite) {
      store = SqliteStore::Open((dir / "lb.sqlite3").string(), error);
    } else {
      ASSERT_TRUE(StartRedisCluster(redis, error)) << error;
      store = RedisStore::Connect(redis[0].Address(), error);
    }
    ASSERT_TRUE(store) << error;
    ForkCheckerSettings cs;
    cs.workerProgram = LB_CHECK_BINARY;
    cs.workers = 2;
    checker = std::make_unique<ForkChecker>(cs);
    ServerSettings s;
    s.rateLimit = 0;
    s.service.ranking = ServiceSettings::Boards::Checked;
    server = std::make_unique<RunningServer>(s, *store, checker.get());
  }
  std::string Ranking(const std::string& name) { return Get(server->Port(), RankingTarget(name, "eu")).body; }

  lb::test::TempDir dir;
  RedisProcess redis[3];
  std::unique_ptr<Store> store;
  std::unique_ptr<ForkChecker> checker;
  std::unique_ptr<RunningServer> server;
};

TEST_P(RunCheck, AGenuineRunIsRankedOnItsSongsBoardAndGivenBack) {
  const lb::app::Replay r = Decoded();
  ASSERT_GT(r.claim.score, 0);
  const Reply up = ParseReply(Post(server->Port(), "Ann", GenuineRun()));
  ASSERT_EQ(up.status, 200) << up.body;
  EXPECT_NE(up.body.find("\"score\":" + std::to_string(r.claim.score)), std::string::npos) << up.body;
  const std::string id = up.body.substr(up.body.find("\"run\":\"") + 7, 16);
  EXPECT_EQ(Ranking("Ann"), "[{\"rank\":1,\"name\":\"Ann\",\"score\":" + std::to_string(r.claim.score) +
                                ",\"verified\":true,\"run\":\"" + id + "\"}]");
  const Reply back = Get(server->Port(), "/v1/runs/" + id);
  EXPECT_EQ(back.status, 200);
  EXPECT_EQ(back.body, GenuineRun());
  EXPECT_EQ(Get(server->Port(), "/v1/runs/0123456789abcdef").status, 404);
  // The GET upload keeps its own board: a claimed score never reaches the checked one.
  EXPECT_EQ(Get(server->Port(), UploadTarget("Eve", "eu", 99999)).status, 200);
  EXPECT_EQ(Ranking("Eve").find("Eve"), std::string::npos);
  // A run on an imported song is checked on the course its enclosed analysis lays, and ranked
  // on that song's board.
  const lb::app::Replay mine = Decoded(GenuineImportedRun());
  const Reply upMine = ParseReply(Post(server->Port(), "Bo", GenuineImportedRun()));
  ASSERT_EQ(upMine.status, 200) << upMine.body;
  EXPECT_NE(Get(server->Port(), RankingTarget("Bo", "eu") + "&song=imported%3A" + mine.songHash).body.find("\"Bo\""),
            std::string::npos);
  EXPECT_NE(Get(server->Port(), "/").body.find("never hears the song"), std::string::npos);
  // Another song's board is another board.
  EXPECT_EQ(Get(server->Port(), RankingTarget("Ann", "eu") + "&song=builtin%3A1").body, "[]");
}

TEST_P(RunCheck, ForgedRunsAreRefusedAndNeverRanked) {
  for (const Forgery& f : Forgeries()) {
    SCOPED_TRACE(f.name);
    const Reply r = ParseReply(Post(server->Port(), "Mallory", f.body));
    EXPECT_EQ(r.status, 422) << r.body;
    EXPECT_NE(r.body.find(f.reason), std::string::npos) << r.body;
  }
  // Announced larger than any replay: refused from the head, before a byte of body is read.
  const Reply huge = ParseReply(Exchange(server->Port(),
                                         "POST /v1/runs?name=Mallory HTTP/1.1\r\nHost: x\r\n"
                                         "Content-Length: 1073741824\r\n\r\n"));
  EXPECT_EQ(huge.status, 413);
  EXPECT_NE(huge.body.find("larger than"), std::string::npos) << huge.body;
  EXPECT_EQ(Ranking("Mallory"), "[]");
}

TEST_P(RunCheck, ADailyRunRanksOnTheBoardOfTheDayItsReplayPlays) {
  static const std::string daily = DailyRunOn("");
  lb::app::Replay r;
  std::string error;
  ASSERT_TRUE(lb::app::DecodeReplay(daily, r, error)) << error;
  const lb::CivilTime t = lb::CivilFromTicks(r.clockUtcTicks);
  char day[16];
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", t.year, t.month, t.day);
  const std::string board = "daily:" + std::string(day) + ":builtin:0";
  const Reply up = ParseReply(Post(server->Port(), "Ann", daily));
  ASSERT_EQ(up.status, 200) << up.body;
  EXPECT_NE(up.body.find("\"song\":\"" + board + "\""), std::string::npos) << up.body;
  const std::string id = up.body.substr(up.body.find("\"run\":\"") + 7, 16);
  EXPECT_EQ(Get(server->Port(), RankingTarget("Ann", "eu") + "&song=" + Encode(board)).body,
            "[{\"rank\":1,\"name\":\"Ann\",\"score\":" + std::to_string(r.claim.score) +
                ",\"verified\":true,\"run\":\"" + id + "\"}]");
  EXPECT_EQ(Get(server->Port(), "/v1/runs/" + id).body, daily);
  // The endless board of the song is another board.
  EXPECT_EQ(Ranking("Ann"), "[]");
  // The day is the one the replay's clock gives the simulation: another day lays another
  // course, which the recorded input does not run; a day long past has its board closed.
  lb::app::Replay moved = r;
  moved.clockUtcTicks += lb::kTicksPerDay;
  const Reply forged = ParseReply(Post(server->Port(), "Mallory", lb::app::EncodeReplay(moved)));
  EXPECT_EQ(forged.status, 422) << forged.body;
  const Reply old = ParseReply(Post(server->Port(), "Mallory", DailyRunOn("2020-01-01")));
  EXPECT_EQ(old.status, 422) << old.body;
  EXPECT_NE(old.body.find("2020-01-01: that day's board is closed"), std::string::npos) << old.body;
  EXPECT_EQ(Get(server->Port(), RankingTarget("Mallory", "eu") + "&song=" + Encode(board)).body.find("Mallory"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, RunCheck, ::testing::Values(RunBackend::Sqlite, RunBackend::RedisCluster),
                         [](const auto& p) { return p.param == RunBackend::Sqlite ? "Sqlite" : "RedisCluster"; });

TEST(RunCheckQueue, AFullQueueAnswers503) {
  lb::test::TempDir dir;
  std::string error;
  auto store = SqliteStore::Open((dir / "lb.sqlite3").string(), error);
  ASSERT_TRUE(store) << error;
  ForkCheckerSettings cs;
  cs.workerProgram = LB_CHECK_BINARY;
  cs.workers = 1;
  cs.queue = 1;
  ForkChecker checker(cs);
  ServerSettings s;
  s.rateLimit = 0;
  RunningServer server(s, *store, &checker);
  const std::string body = GenuineRun();
  std::vector<int> fds;
  for (int i = 0; i < 4; ++i) {
    const int fd = ConnectFrom(server.Port(), "127.0.0.1");
    const std::string raw = "POST /v1/runs?name=P" + std::to_string(i) +
                            " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                            body;
    ASSERT_EQ(::send(fd, raw.data(), raw.size(), MSG_NOSIGNAL), ssize_t(raw.size()));
    fds.push_back(fd);
  }
  int ok = 0, busy = 0;
  for (int fd : fds) {
    const Reply r = ParseReply(ReadAnswer(fd, 10000));
    ok += r.status == 200;
    busy += r.status == 503;
    ::close(fd);
  }
  EXPECT_GE(ok, 1);
  EXPECT_GE(busy, 1);
  EXPECT_EQ(ok + busy, 4);
}

}  // namespace run_check
}  // namespace lbs::test
