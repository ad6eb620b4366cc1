// Log lines in the event stream: the game's own thread's lines become `log` events; lines of
// other threads (the mixer's streamer, the sound-opening thread) never touch the event file.
#include "app/LogFile.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct LineSink final : lb::EventSink {
  std::vector<std::string> texts;
  void Write(const nlohmann::ordered_json& line) override {
    if (line.value("event", "") == "log") texts.push_back(line.value("text", ""));
  }
};

TEST(EventLogTest, OnlyTheGamesThreadWritesLogEvents) {
  lb::World world;
  LineSink lines;
  world.SetEventSink(&lines);
  lb::app::EventLog sink(world);
  const lb::LogLevel level = lb::Log::Level();
  lb::Log::SetLevel(lb::LogLevel::Info);
  lb::Log::AddSink(&sink);
  lb::Log::Info("from the game");
  std::thread([] { lb::Log::Warning("from a helper thread"); }).join();
  lb::Log::RemoveSink(&sink);
  lb::Log::SetLevel(level);
  world.SetEventSink(nullptr);
  EXPECT_EQ(lines.texts, std::vector<std::string>{"from the game"});
}

// The first scene loads on a thread of its own while the game's thread opens the window: the
// loader's lines are the game's meanwhile, the game thread's own wait and follow, and a third
// thread's never count.
TEST(EventLogTest, ALentLogTakesTheLoadersLinesAndHoldsTheGamesUntilTakenBack) {
  lb::World world;
  LineSink lines;
  world.SetEventSink(&lines);
  lb::app::EventLog sink(world);
  const lb::LogLevel level = lb::Log::Level();
  lb::Log::SetLevel(lb::LogLevel::Info);
  lb::Log::AddSink(&sink);
  sink.Lend();
  std::thread loader([&sink] {
    sink.Borrow();
    lb::Log::Info("loading");
    std::thread([] { lb::Log::Warning("from a helper thread"); }).join();
  });
  loader.join();
  lb::Log::Info("window open");
  EXPECT_EQ(lines.texts, std::vector<std::string>{"loading"}) << "the game's line waits";
  sink.TakeBack();
  lb::Log::Info("first frame");
  lb::Log::RemoveSink(&sink);
  lb::Log::SetLevel(level);
  world.SetEventSink(nullptr);
  EXPECT_EQ(lines.texts, (std::vector<std::string>{"loading", "window open", "first frame"}));
}

}  // namespace
