// The promotional video: the first start downloads it into the data folder and plays it, later
// starts play the local copy without asking the server; any answer that is not a whole video
// (refused, error status, wrong type, cut short) leaves no file, so the next start tries again.
#include "support/GameFixture.h"

#include "backends/curl/CurlHttpClient.h"
#include "backends/headless/ScriptedHttpClient.h"
#include "platform/Video.h"
#include "services/AdVideoScript.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace lb;
using namespace Marvolt;
using lbtest::LoopbackServer;

namespace {

const std::string kVideo(3000, 'v');

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AdVideoDownload : public lbtest::GameFixture {
protected:
  void SetUp() override {
    GameFixture::SetUp();
    HttpLimits l;
    l.connectTimeout = 1.0;
    l.downloadTimeout = 3.0;
    l.lowSpeedTime = 1;
    curl = std::make_unique<CurlHttpClient>(l);
  }
  void TearDown() override {
    GameFixture::TearDown();
    curl.reset();
  }
  /// A fresh world (a new start of the game) on `client`, with the script on a new object.
  AdVideoScript& Start(HttpClient& client, const std::string& url) {
    MakeWorld();
    world->SetHttp(&client);
    world->SetDataFolder(data.Path());
    world->SetSettings({{"promoVideo", {{"url", url}}}});
    GameObject* o = world->CreateGameObject("PromoVideo");
    o->AddComponent<VideoPlayer>();
    auto* script = o->AddComponent<AdVideoScript>();
    Frame();
    return *script;
  }
  /// Runs frames until `done` or four seconds of real time.
  void RunUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (!done() && std::chrono::steady_clock::now() < end) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::vector<std::string> VideoOps() const {
    std::vector<std::string> ops;
    for (const auto& e : events.Named("video"))
      ops.push_back(e["op"].get<std::string>() + " " + e["source"].get<std::string>());
    return ops;
  }
  bool NothingStored() const {
    std::error_code ec;
    return std::filesystem::is_empty(data.Path(), ec) && !ec;
  }

  lb::test::TempDir data;
  std::unique_ptr<CurlHttpClient> curl;
  ScriptedHttpClient scripted;  // outlives the world, which TearDown ends
};

TEST_F(AdVideoDownload, FirstStartDownloadsAndPlaysSecondStartPlaysTheCopyWithoutAsking) {
  LoopbackServer server([](const LoopbackServer::Connection& c) {
    c.Send(LoopbackServer::Answer(200, kVideo, "Content-Type: video/mp4\r\n"));
  });
  const std::string path = (data / "videoFile.mp4").string();
  {
    lb::test::LogCapture log;
    Start(*curl, server.Url("/promo.mp4"));
    RunUntil([&] { return log.Contains("File Saved!"); });
    ASSERT_EQ(log.Count("Downloading!"), 1);
    ASSERT_EQ(log.Count("File Saved!"), 1);
    const auto at = [&](std::string_view part) {
      return std::find_if(log.lines.begin(), log.lines.end(),
                          [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_LT(at("Downloading!"), at("File Saved!"));
    EXPECT_EQ(ReadFile(path), kVideo);
    EXPECT_EQ(VideoOps(), std::vector<std::string>{"play " + path});
    EXPECT_EQ(server.Requests().size(), 1u);
  }
  // Only the video itself is left in the data folder: the temporary file became it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data.Path()), {}), 1);

  events.lines.clear();
  lb::test::LogCapture log;
  Start(*curl, server.Url("/promo.mp4"));
  Frame(5);
  EXPECT_EQ(server.Requests().size(), 1u) << "the second start asks nothing";
  EXPECT_EQ(log.Count("Downloading!") + log.Count("File Saved!"), 0);
  EXPECT_EQ(VideoOps(), std::vector<std::string>{"play " + path});

  // Deleting the copy makes the next start download again.
  std::filesystem::remove(path);
  Start(*curl, server.Url("/promo.mp4"));
  RunUntil([&] { return std::filesystem::exists(path); });
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(AdVideoDownload, AnswersThatAreNotAWholeVideoLeaveNoFileAndTheNextStartTriesAgain) {
  struct Case {
    const char* name;
    std::function<void(const LoopbackServer::Connection&)> serve;
  };
  const std::vector<Case> cases = {
      {"refused", [](const LoopbackServer::Connection& c) { c.Reset(); }},
      {"error status",
       [](const LoopbackServer::Connection& c) {
         c.Send(LoopbackServer::Answer(404, kVideo, "Content-Type: video/mp4\r\n"));
       }},
      {"wrong content type",
       [](const LoopbackServer::Connection& c) {
         c.Send(LoopbackServer::Answer(200, "<html>log in first</html>", "Content-Type: text/html\r\n"));
       }},
      {"no content type", [](const LoopbackServer::Connection& c) { c.Send(LoopbackServer::Answer(200, kVideo)); }},
      {"empty",
       [](const LoopbackServer::Connection& c) {
         c.Send(LoopbackServer::Answer(200, "", "Content-Type: video/mp4\r\n"));
       }},
      {"cut short",
       [](const LoopbackServer::Connection& c) {
         c.Send("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 3000\r\nConnection: close\r\n\r\n" +
                kVideo.substr(0, 1000));
       }},
      {"cut short by a reset",
       [](const LoopbackServer::Connection& c) {
         c.Send("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 3000\r\n\r\n" + kVideo.substr(0, 1000));
         c.Sleep(50);
         c.Reset();
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    events.lines.clear();
    LoopbackServer server(k.serve);
    lb::test::LogCapture log;
    Start(*curl, server.Url("/promo.mp4"));
    RunUntil([&] { return log.Contains("not kept"); });
    EXPECT_EQ(log.Count("not kept"), 1);
    EXPECT_EQ(log.Count("File Saved!"), 0);
    EXPECT_TRUE(NothingStored());
    EXPECT_TRUE(VideoOps().empty());
  }
  LoopbackServer good([](const LoopbackServer::Connection& c) {
    c.Send(LoopbackServer::Answer(200, kVideo, "Content-Type: video/mp4; codecs=avc1\r\n"));
  });
  Start(*curl, good.Url("/promo.mp4"));
  RunUntil([&] { return !VideoOps().empty(); });
  EXPECT_EQ(ReadFile(data / "videoFile.mp4"), kVideo);
}

// The length check is ours, not only the transport's: a client that hands over fewer bytes than
// announced (a proxy that closes early and says nothing) must not leave a video behind.
TEST_F(AdVideoDownload, FewerBytesThanAnnouncedAreRejectedEvenWhenTheTransportSaysOk) {
  scripted.responder = [](const std::string&) {
    return ScriptedHttpClient::Answer{
        200, kVideo.substr(0, 10), {}, {{"content-type", "video/mp4"}, {"content-length", "3000"}}};
  };
  Start(scripted, "http://127.0.0.1:1/promo.mp4");
  Frame(3);
  EXPECT_TRUE(NothingStored());
  EXPECT_TRUE(VideoOps().empty());
}

// A game without a promotional server sets the address empty: nothing is asked, but a copy
// that is already there still plays.
TEST_F(AdVideoDownload, AnEmptyAddressAsksNothingAndStillPlaysAStoredCopy) {
  Start(scripted, "");
  Frame(3);
  EXPECT_TRUE(scripted.requested().empty());
  EXPECT_TRUE(NothingStored());
  const std::string path = (data / "videoFile.mp4").string();
  { std::ofstream(path) << kVideo; }
  Start(scripted, "");
  EXPECT_TRUE(scripted.requested().empty());
  EXPECT_EQ(VideoOps(), std::vector<std::string>{"play " + path});
}

TEST_F(AdVideoDownload, WithoutADataFolderNothingIsAsked) {
  MakeWorld();
  world->SetHttp(&scripted);
  GameObject* o = world->CreateGameObject("PromoVideo");
  o->AddComponent<VideoPlayer>();
  o->AddComponent<AdVideoScript>();
  Frame(2);
  EXPECT_TRUE(scripted.requested().empty());
}

}  // namespace
