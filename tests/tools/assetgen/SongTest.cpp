// The songs as the game needs them: long enough, well-formed patterns, in key, limited, and
// with a kick that makes the low band pulse. Rendering uses a two-bar excerpt of each drop
// so that the test stays quick in a sanitizer build.
#include "Song.h"
#include "SongBook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace lb::assetgen {
namespace {

bool Is16Steps(const std::string& s, const std::string& alphabet) {
  return s.size() % 16 == 0 &&
         std::all_of(s.begin(), s.end(), [&](char c) { return alphabet.find(c) != std::string::npos; });
}

TEST(SongBook, ThreeDistinctSongsOfAMinuteOrMoreWithWellFormedPatterns) {
  const auto songs = SongBook();
  ASSERT_GE(songs.size(), 3u);
  std::set<std::string> ids, keys;
  std::set<double> tempos;
  for (const SongDef& s : songs) {
    SCOPED_TRACE(s.id);
    ids.insert(s.id);
    keys.insert(s.keyName);
    tempos.insert(s.bpm);
    EXPECT_GE(SongSeconds(s), 60.0);
    EXPECT_LE(SongSeconds(s), 110.0);
    // A whole number of bars, so that the loop keeps the beat grid.
    const double bars = SongSeconds(s) * s.bpm / 240.0;
    EXPECT_NEAR(bars, std::round(bars), 1e-9) << s.id;
    const Groove& g = s.groove;
    for (const std::string& drum : {g.kick, g.clap, g.snare, g.hat, g.openHat})
      EXPECT_TRUE(drum.empty() || Is16Steps(drum, "Xxg.")) << drum;
    EXPECT_TRUE(Is16Steps(g.bass, "xo5-.")) << g.bass;
    EXPECT_TRUE(Is16Steps(g.arp, "01234567.")) << g.arp;
    for (const std::string& phrase : s.phrases) EXPECT_TRUE(Is16Steps(phrase, "0123456789ABCDEabcdefg-.")) << phrase;
    for (int chord : s.chords) EXPECT_TRUE(chord >= 0 && chord < 7);
    for (const Section& sec : s.sections) EXPECT_LT(sec.lead, int(s.phrases.size()));
  }
  EXPECT_EQ(ids.size(), songs.size());
  EXPECT_EQ(keys.size(), songs.size());
  // Tempi of their own, within the 100-140 bpm the course's layouts leave room for; the
  // first song, the one a run plays unless another is chosen, at the layouts' own 120.
  EXPECT_EQ(tempos.size(), songs.size());
  for (double bpm : tempos) EXPECT_TRUE(bpm >= 100.0 && bpm <= 140.0) << bpm;
  EXPECT_EQ(songs.front().bpm, 120.0);
}

TEST(Scale, DegreesMapIntoTheKeyBothWays) {
  struct Case {
    Scale scale;
    int degree, midi;
  };
  const Case cases[] = {{Scale::Minor, 0, 57},  {Scale::Minor, 2, 60}, {Scale::Minor, 7, 69},  {Scale::Minor, -1, 55},
                        {Scale::Minor, -7, 45}, {Scale::Major, 6, 68}, {Scale::Major, -8, 44}, {Scale::Major, 11, 76}};
  for (const Case& c : cases) EXPECT_EQ(DegreeToMidi(57, c.scale, c.degree), c.midi) << c.degree;
  int d = 0;
  EXPECT_TRUE(ParseDegree('C', d));
  EXPECT_EQ(d, 12);
  EXPECT_TRUE(ParseDegree('b', d));
  EXPECT_EQ(d, -2);
  EXPECT_FALSE(ParseDegree('-', d));
}

// The first drop of the song, cut to two bars.
SongDef DropExcerpt(SongDef s) {
  auto drop = std::find_if(s.sections.begin(), s.sections.end(), [](const Section& x) { return x.drop; });
  Section sec = drop == s.sections.end() ? s.sections.front() : *drop;
  sec.bars = 2;
  s.sections = {sec};
  return s;
}

// RMS of the part of `x` below about 120 Hz between two times.
double LowRms(const std::vector<float>& low, double from, double to) {
  size_t a = ToFrames(from), b = std::min(low.size(), ToFrames(to));
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(low[i]) * low[i];
  return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
}

class SongRender : public testing::TestWithParam<size_t> {};

TEST_P(SongRender, DropIsLimitedRepeatableAndPulsesOnTheKick) {
  const SongDef song = DropExcerpt(SongBook()[GetParam()]);
  const Buffer a = RenderSong(song);
  EXPECT_EQ(a.Frames(), ToFrames(SongSeconds(song)));
  EXPECT_LE(Measure(a).peak, DbToGain(-1.2f) + 1e-6f);
  EXPECT_EQ(a.left, RenderSong(song).left);

  Svf lp;
  lp.Set(120, 0.7);
  std::vector<float> low(a.Frames());
  for (size_t i = 0; i < low.size(); ++i) low[i] = lp.Process(0.5f * (a.left[i] + a.right[i])).low;
  const double step = 60.0 / song.bpm / 4.0;
  int kicks = 0;
  double onKick = 0, beforeKick = 0;
  for (int i = 16; i < 32; ++i) {  // the second bar, so the first kick's tail does not count
    if (song.groove.kick[size_t(i) % song.groove.kick.size()] == '.') continue;
    double t = i * step;
    onKick += LowRms(low, t + 0.005, t + 0.045);
    beforeKick += LowRms(low, t - 0.03, t - 0.002);
    ++kicks;
  }
  ASSERT_GT(kicks, 0);
  EXPECT_GT(onKick, 1.8 * beforeKick) << "the low band should jump on every kick; ratio " << onKick / beforeKick;
}

// "sunset-lanes" -> "SunsetLanes": test names allow no dashes.
std::string CaseName(const testing::TestParamInfo<size_t>& info) {
  std::string name;
  bool upper = true;
  const std::string id = SongBook()[info.param].id;
  for (char c : id) {
    if (c == '-') {
      upper = true;
      continue;
    }
    name += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EachSong, SongRender, testing::Values(0u, 1u, 2u), CaseName);

}  // namespace
}  // namespace lb::assetgen
