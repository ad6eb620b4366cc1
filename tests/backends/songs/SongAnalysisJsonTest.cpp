// The analysis cache file: what is written reads back the same; another version, or a file
// whose fields break the rules, is refused with a reason (and the cache is then redone).
#include <gtest/gtest.h>

#include <string>

#include "platform/SongAnalysis.h"

namespace lb::test {
namespace {

// The tests below search this object's JSON for exact pieces such as 0.9876 and [-14.31,-9.8], so
// a number changed here must be changed there too. Keep the set consistent: beats rise, there is
// one loudness per downbeat, and the sections start in order.
SongAnalysis Sample() {
  SongAnalysis a;
  a.duration = a.analysed = 12.5;
  a.complete = true;
  a.tempo = 121.5;
  a.meter = 3;
  a.beats = {0.4938, 0.9876, 1.4815, 1.9753, 2.4691, 2.963};
  a.downbeats = {0.4938, 1.9753};
  a.loudness = -11.27;
  a.barLoudness = {-14.31f, -9.8f};
  a.sections = {{0.4938, 1, 0.42f, "intro"}, {1.9753, 1, 1.0f, "chorus"}};
  return a;
}

TEST(SongAnalysisJson, RoundTripsEveryField) {
  const SongAnalysis a = Sample();
  const std::string text = SongAnalysisToJson(a);
  SongAnalysis b;
  std::string error;
  ASSERT_TRUE(SongAnalysisFromJson(text, b, error)) << error;
  EXPECT_EQ(b.version, kSongAnalysisVersion);
  EXPECT_EQ(b.duration, a.duration);
  EXPECT_EQ(b.complete, a.complete);
  EXPECT_EQ(b.tempo, a.tempo);
  EXPECT_EQ(b.meter, a.meter);
  EXPECT_EQ(b.beats, a.beats);
  EXPECT_EQ(b.downbeats, a.downbeats);
  EXPECT_EQ(b.loudness, a.loudness);
  EXPECT_EQ(b.barLoudness, a.barLoudness);
  ASSERT_EQ(b.sections.size(), 2u);
  EXPECT_EQ(b.sections[1].start, 1.9753);
  EXPECT_EQ(b.sections[1].bars, 1);
  EXPECT_EQ(b.sections[0].intensity, 0.42f);
  EXPECT_EQ(b.sections[0].kind, "intro");
  // Floats are written as the short decimals they are.
  EXPECT_NE(text.find("-14.31,"), std::string::npos) << text;
  // Writing the result again must give identical text, which also catches a written field that is
  // lost in reading but not compared above.
  EXPECT_EQ(SongAnalysisToJson(b), text);
}

TEST(SongAnalysisJson, RefusesAnotherVersionAndBrokenFields) {
  const std::string good = SongAnalysisToJson(Sample());
  // Changes the first match in a fresh copy of the good text, so edits do not add up across cases.
  // A piece that is not found fails here by name. ASSERT cannot be used, since it returns void and
  // this lambda returns a string.
  const auto edit = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::string version = "\"version\":" + std::to_string(kSongAnalysisVersion);
  // The message must contain `says`, so a case passes only when it is refused for its own reason.
  // For example, 0.2 after the beat at 0.4938 breaks the rising order.
  const struct {
    std::string text;
    const char* says;
  } cases[] = {
      {edit(version, "\"version\":0"), "version 0"},
      {edit(version, "\"version\":\"1\""), "no version"},
      {edit("\"meter\":3", "\"meter\":5"), "meter"},
      {edit("0.9876", "0.2"), "rising"},
      {edit("\"tempo\":121.5", "\"tempo\":-3"), "tempo"},
      {edit("\"kind\":\"intro\"", "\"kind\":\"solo\""), "section"},
      {edit("\"intensity\":0.42", "\"intensity\":1.5"), "section"},
      {edit("\"start\":1.9753", "\"start\":0.1"), "section"},
      {edit("[-14.31,-9.8]", "[-14.31]"), "one value per downbeat"},
      {edit("\"beats\":[", "\"beats\":{\"a\":["), "not valid JSON"},
      {"[1,2,3]", "no version"},
      {"", "not valid JSON"},
  };
  for (const auto& c : cases) {
    SongAnalysis out;
    std::string error;
    EXPECT_FALSE(SongAnalysisFromJson(c.text, out, error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << error << " for " << c.text;
  }
}

// Expected gains follow 10^((-14 - lufs) / 20): -20 needs +6 dB, which is 1.9953. At the limits,
// -40 would need +26 dB but gets +12 dB (3.9811), and 20 would need -34 dB but gets -24 dB
// (0.0631). The -70 that silence measures is left at 1.0.
TEST(SongLoudnessGain, BringsASongToMinus14LufsWithinLimits) {
  SongAnalysis a;
  const struct {
    double lufs;
    float gain;
  } cases[] = {{-14.0, 1.0f}, {-20.0, 1.9953f}, {-8.0, 0.5012f}, {-40.0, 3.9811f}, {-70.0, 1.0f}, {20.0, 0.0631f}};
  for (const auto& c : cases) {
    a.loudness = c.lufs;
    EXPECT_NEAR(SongLoudnessGain(a), c.gain, 1e-3) << c.lufs;
  }
}

}  // namespace
}  // namespace lb::test
