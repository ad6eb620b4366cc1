// Routines waiting for HTTP requests: an answer completes at the start of a frame and the
// routine resumes in that same frame's routine phase; a routine whose component is destroyed
// abandons its request, which then ends unanswered and is still reported once; a world without
// a client fails requests as if offline. And query values are percent-encoded byte by byte.
#include "backends/headless/ScriptedHttpClient.h"
#include "support/MemoryEvents.h"

#include "platform/World.h"

#include <gtest/gtest.h>

using namespace lb;

namespace {

class Fetcher : public Component {
  LB_COMPONENT(Fetcher)
public:
  std::string url = "http://127.0.0.1:1/x?a=1";
  long resumedOnFrame = -1;
  std::string text;
  int status = -1;
  Routine Fetch() {
    auto r = world().http().Get(url, HttpBody::Text);
    co_await r;
    resumedOnFrame = long(world().time().frameCount);
    text = r->text();
    status = r->status();
  }
  void Start() override { StartRoutine(Fetch()); }
};

class HttpWait : public ::testing::Test {
protected:
  void SetUp() override {
    world.SetEventSink(&events);
    world.SetHttp(&http);
    fetcher = world.CreateGameObject("F")->AddComponent<Fetcher>();
  }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) world.RunFrame(input, 1.0 / 30.0);
  }
  World world;
  ScriptedHttpClient http;
  lbtest::MemoryEvents events;
  InputState input;
  Fetcher* fetcher = nullptr;
};

TEST_F(HttpWait, TheRoutineResumesInTheFrameTheAnswerCompletes) {
  Frame(3);
  ASSERT_EQ(http.requested().size(), 1u);
  EXPECT_EQ(fetcher->resumedOnFrame, -1);
  const long next = long(world.time().frameCount);
  ASSERT_TRUE(http.Respond("http://127.0.0.1:1/", {404, "none here", {}}));
  Frame();
  EXPECT_EQ(fetcher->resumedOnFrame, next);
  EXPECT_EQ(fetcher->status, 404);
  EXPECT_EQ(fetcher->text, "none here");
  const auto sent = events.Named("http");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "GET");
  EXPECT_EQ(sent[0]["url"], "http://127.0.0.1:1/x?a=1");
  EXPECT_EQ(sent[0]["status"], 404);
  EXPECT_EQ(sent[0]["bytes"], 9);
}

TEST_F(HttpWait, ADestroyedOwnerAbandonsItsRequestWhichIsReportedOnce) {
  Frame(2);
  world.DestroyImmediate(fetcher->gameObject());
  Frame();
  EXPECT_EQ(http.Pending(), 0u);
  EXPECT_FALSE(http.Respond("", {200, "late", {}}));
  Frame(2);
  const auto sent = events.Named("http");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["status"], 0);
}

TEST_F(HttpWait, WithoutAClientEveryRequestFailsAsOffline) {
  world.SetHttp(nullptr);
  Frame(3);
  EXPECT_EQ(fetcher->status, 0);
  EXPECT_EQ(fetcher->resumedOnFrame, 1);
  EXPECT_TRUE(http.requested().empty());
  EXPECT_EQ(events.Named("http").size(), 1u);
}

TEST(PercentEncode, KeepsOnlyUnreservedBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"Player42", "Player42"},
      {"Ann & Bob", "Ann%20%26%20Bob"},
      {"a=b?c/d#e+f%", "a%3Db%3Fc%2Fd%23e%2Bf%25"},
      {"-._~", "-._~"},
      {"Zo\xC3\xAB", "Zo%C3%AB"},
      {std::string("nul\0x", 5), "nul%00x"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PercentEncode(in), out) << in;
}

}  // namespace
