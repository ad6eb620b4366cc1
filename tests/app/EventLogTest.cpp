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

}  // namespace
