// Renders a SongDef: the arrangement is walked bar by bar, every instrument adds its notes
// into its own bus, then the buses are ducked under the kick, sent to the delay and reverb,
// summed and limited.
#include "Song.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace lb::assetgen {
namespace {

constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
constexpr double kTail = 1.5;

float Velocity(char c) { return c == 'X' ? 1.0f : c == 'x' ? 0.78f : c == 'g' ? 0.42f : 0.0f; }

// Number of '-' holds following position i.
int Holds(const std::string& s, size_t i) {
  int n = 0;
  while (i + 1 + n < s.size() && s[i + 1 + n] == '-') ++n;
  return n;
}

char StepOf(const std::string& pattern, int bar, int step) {
  if (pattern.empty()) return '.';
  return pattern[(size_t(bar) * 16 + step) % pattern.size()];
}

// Drums, hats and transition effects share one bus (nothing treats them apart); the snare
// has its own for the reverb send, the pitched parts theirs for ducking.
struct Buses {
  Buffer drums, snare, bass, pad, arp, lead;
};

void Release(Buffer& b) {
  std::vector<float>().swap(b.left);
  std::vector<float>().swap(b.right);
}

class SongRenderer {
public:
  explicit SongRenderer(const SongDef& s) : song_(s), bar_(4.0 * 60.0 / s.bpm), step_(bar_ / 16.0) {
    size_t frames = ToFrames(SongSeconds(s));
    for (Buffer* b : {&b_.drums, &b_.snare, &b_.bass, &b_.pad, &b_.arp, &b_.lead})
      b->Resize(frames);
  }

  // The parts render into separate buses, each from its own seed stream, so they run in
  // parallel and still give the same samples whatever the scheduling.
  Buffer Render() {
    std::vector<std::thread> parts;
    for (int part = 1; part < kParts; ++part) parts.emplace_back([this, part] { RenderPart(part); });
    RenderPart(0);
    for (auto& t : parts) t.join();
    return MixDown();
  }

private:
  static constexpr int kParts = 5;

  void RenderPart(int part) {
    Noise seeds(song_.seed * 0x9E3779B97F4A7C15ull + uint64_t(part));
    int bar = 0;
    for (const Section& sec : song_.sections) {
      switch (part) {
        case 0: RenderDrumSection(sec, bar, seeds); break;
        case 1: if (sec.bass) ForBars(sec, bar, [&](int b, const NoteCtl&) { RenderBass(b, seeds); }); break;
        case 2: if (sec.pad) RenderPads(sec, bar, seeds); break;
        case 3: if (sec.arp) ForBars(sec, bar, [&](int b, const NoteCtl& c) { RenderArp(b, c, seeds); }); break;
        case 4: if (sec.lead >= 0 && sec.lead < int(song_.phrases.size())) RenderLead(sec, bar, seeds); break;
      }
      bar += sec.bars;
    }
  }

  // Calls fn(bar, filter sweep of that bar) for each bar of the section.
  template <class Fn> void ForBars(const Section& sec, int firstBar, Fn fn) {
    for (int i = 0; i < sec.bars; ++i) fn(firstBar + i, BarCtl(sec, i, i + 1));
  }
  static NoteCtl BarCtl(const Section& sec, int fromBar, int toBar) {
    return {Sweep(sec, double(fromBar) / sec.bars), Sweep(sec, double(toBar) / sec.bars), 0.0f};
  }

  double StepTime(int bar, int step) const {
    double swingShift = (step % 2) ? (song_.swing - 0.5) * 2.0 * step_ : 0.0;
    return bar * bar_ + step * step_ + swingShift;
  }

  void RenderDrumSection(const Section& sec, int firstBar, Noise& seeds) {
    for (int i = 0; i < sec.bars; ++i) RenderDrums(sec, firstBar + i, seeds);
    if (sec.roll) RenderRoll(sec, firstBar, seeds);
    if (sec.riser) Riser(b_.drums, firstBar * bar_, sec.bars * bar_, 0.27f, seeds.Next());
    if (sec.drop) {
      Crash(b_.drums, firstBar * bar_, 0.17f, seeds.Next());
      SubDrop(b_.drums, firstBar * bar_, 0.6f * song_.mix.kick);
    }
    if (sec.fadeOut) fades_.push_back({firstBar * bar_, (firstBar + sec.bars) * bar_});
  }

  static double Sweep(const Section& sec, double u) {
    return sec.cutoffFrom * std::pow(sec.cutoffTo / sec.cutoffFrom, u);
  }

  void RenderDrums(const Section& sec, int bar, Noise& seeds) {
    const Groove& g = song_.groove;
    auto Seed = [&seeds] { return seeds.Next(); };
    Noise jitter(Seed());
    for (int s = 0; s < 16; ++s) {
      double t = StepTime(bar, s);
      // Small seeded level changes keep repeated hats from sounding like a loop.
      float human = 0.9f + 0.2f * float(jitter.Unit());
      if (float v = Velocity(StepOf(g.kick, bar, s)); sec.kick && v > 0) {
        Kick(b_.drums, t, v * song_.mix.kick, song_.kick, Seed());
        kickTimes_.push_back(t);
      }
      if (float v = Velocity(StepOf(g.clap, bar, s)); sec.clap && v > 0) Clap(b_.snare, t, v, Seed());
      if (float v = Velocity(StepOf(g.snare, bar, s)); sec.snare && v > 0)
        Snare(b_.snare, t, v, song_.snareTone, song_.snareDecay, Seed());
      if (float v = Velocity(StepOf(g.hat, bar, s)); sec.hats && v > 0)
        Hat(b_.drums, t, v * human * song_.mix.hat, 0.035, 0.25f, Seed());
      if (float v = Velocity(StepOf(g.openHat, bar, s)); sec.openHats && v > 0)
        Hat(b_.drums, t, v * human * 0.8f * song_.mix.hat, 0.16, -0.2f, Seed());
    }
  }

  int ChordRoot(int bar) const {
    if (song_.chords.empty()) return 0;
    return song_.chords[size_t(bar) % song_.chords.size()];
  }
  int Offset(int degree) const { return DegreeToMidi(0, song_.scale, degree); }

  // Chord tones folded into the one-octave voicing window: neighbouring chords then share
  // or step between tones, which is what smooth voice leading sounds like.
  std::vector<int> ChordTones(int bar) const {
    int root = ChordRoot(bar);
    std::vector<int> tones;
    for (int k = 0; k < (song_.sevenths ? 4 : 3); ++k) {
      int m = song_.rootMidi + Offset(root + 2 * k);
      while (m < song_.padLow) m += 12;
      while (m >= song_.padLow + 12) m -= 12;
      tones.push_back(m);
    }
    std::sort(tones.begin(), tones.end());
    return tones;
  }

  void RenderBass(int bar, Noise& seeds) {
    const std::string& pat = song_.groove.bass;
    if (pat.empty()) return;
    std::string barSteps;
    for (int s = 0; s < 16; ++s) barSteps += StepOf(pat, bar, s);
    int root = song_.bassMidi + Offset(ChordRoot(bar));
    if (root > song_.bassMidi + 7) root -= 12;
    for (size_t s = 0; s < barSteps.size(); ++s) {
      char c = barSteps[s];
      int note = c == 'x' ? root : c == 'o' ? root + 12 : c == '5' ? root + 7 : -1;
      if (note < 0) continue;
      double gate = (1 + Holds(barSteps, s)) * step_ * 0.85;
      PlayNote(b_.bass, StepTime(bar, int(s)), gate, note, 1.0f, song_.bass, {}, seeds.Next());
    }
  }

  // A chord tone that the next chord keeps is held on instead of struck again.
  void RenderPads(const Section& sec, int firstBar, Noise& seeds) {
    struct Held { int note, fromBar; };
    std::vector<Held> held;
    auto play = [&](const Held& h, int toBar) {
      NoteCtl ctl = BarCtl(sec, h.fromBar, toBar);
      ctl.pan = -0.35f + 0.7f * float(h.note - song_.padLow) / 11.0f;
      double gate = (toBar - h.fromBar) * bar_ - 0.02 * bar_;
      PlayNote(b_.pad, (firstBar + h.fromBar) * bar_, gate, h.note, 1.0f, song_.pad, ctl, seeds.Next());
    };
    for (int i = 0; i <= sec.bars; ++i) {
      std::vector<int> tones = i < sec.bars ? ChordTones(firstBar + i) : std::vector<int>{};
      std::erase_if(held, [&](const Held& h) {
        bool kept = std::find(tones.begin(), tones.end(), h.note) != tones.end();
        if (!kept) play(h, i);
        return !kept;
      });
      for (int note : tones) {
        bool sounding = std::any_of(held.begin(), held.end(), [&](const Held& h) { return h.note == note; });
        if (!sounding) held.push_back({note, i});
      }
    }
  }

  void RenderArp(int bar, NoteCtl ctl, Noise& seeds) {
    std::vector<int> tones = ChordTones(bar);
    for (size_t k = 0, n = tones.size(); k < n; ++k) tones.push_back(tones[k] + 12);
    for (int s = 0; s < 16; ++s) {
      char c = StepOf(song_.groove.arp, bar, s);
      if (c < '0' || c > '9') continue;
      ctl.pan = (s % 4 < 2) ? -0.45f : 0.45f;
      int note = tones[size_t(c - '0') % tones.size()];
      PlayNote(b_.arp, StepTime(bar, s), step_ * 0.7, note, 1.0f, song_.arp, ctl, seeds.Next());
    }
  }

  void RenderLead(const Section& sec, int firstBar, Noise& seeds) {
    const std::string& phrase = song_.phrases[size_t(sec.lead)];
    if (phrase.empty()) return;
    std::string steps;
    while (steps.size() < size_t(sec.bars) * 16) steps += phrase;
    steps.resize(size_t(sec.bars) * 16);
    for (size_t i = 0; i < steps.size(); ++i) {
      int degree;
      if (!ParseDegree(steps[i], degree)) continue;
      int bar = firstBar + int(i / 16), s = int(i % 16);
      double gate = (1 + Holds(steps, i)) * step_ * 0.92;
      PlayNote(b_.lead, StepTime(bar, s), gate, song_.rootMidi + Offset(degree), 1.0f, song_.lead,
               {}, seeds.Next());
    }
  }

  // Quarters, then eighths, then sixteenths, growing louder toward the drop.
  void RenderRoll(const Section& sec, int firstBar, Noise& seeds) {
    const int total = sec.bars * 16;
    for (int i = 0; i < total; ++i) {
      double u = double(i) / total;
      int every = u < 0.5 ? 4 : u < 0.75 ? 2 : 1;
      if (i % every) continue;
      float gain = float(0.25 + 0.6 * u);
      Snare(b_.snare, firstBar * bar_ + i * step_, gain, song_.snareTone * (1.0 + 0.3 * u), 0.08,
            seeds.Next());
    }
  }

  Buffer MixDown() {
    const MixLevels& m = song_.mix;
    Duck(b_.pad, kickTimes_, m.padDuck, step_ * 3.5);
    Duck(b_.bass, kickTimes_, m.bassDuck, step_ * 2.0);
    Duck(b_.arp, kickTimes_, 0.4f, step_ * 3.0);
    Duck(b_.lead, kickTimes_, 0.15f, step_ * 2.0);
    const size_t frames = b_.drums.Frames();
    Buffer send, delaySend;
    send.Resize(frames);
    delaySend.Resize(frames);
    Buffer master = std::move(b_.drums);
    // Each bus goes to the master and its sends, then is freed: a song's buses are large.
    struct Route { Buffer* bus; float level, reverb, delay; };
    const Route routes[] = {{&b_.snare, m.snare, 0.25f, 0.0f},
                            {&b_.bass, m.bass, 0.0f, 0.0f},
                            {&b_.pad, m.pad, 0.5f, 0.0f},
                            {&b_.arp, m.arp, 0.5f, 0.5f},
                            {&b_.lead, m.lead, 0.4f, 1.0f}};
    for (const Route& r : routes) {
      Mix(master, *r.bus, r.level);
      if (r.reverb > 0) Mix(send, *r.bus, r.level * r.reverb);
      if (r.delay > 0) Mix(delaySend, *r.bus, r.level * r.delay);
      Release(*r.bus);
    }
    // Dotted eighths: the echoes fall between the beats instead of doubling them.
    Buffer echoes = PingPongDelay(delaySend, step_ * 3.0, 0.38, 3500);
    Release(delaySend);
    Mix(master, echoes, m.delay);
    Mix(send, echoes, 0.3f);
    Release(echoes);
    Mix(master, Reverb(send, song_.reverb), m.reverb);
    return Master(std::move(master));
  }

  Buffer Master(Buffer master) {
    DcBlock dcL(18), dcR(18);
    for (size_t i = 0; i < master.Frames(); ++i) {
      master.left[i] = dcL.Process(master.left[i]);
      master.right[i] = dcR.Process(master.right[i]);
    }
    for (const auto& [from, to] : fades_) {
      for (size_t i = ToFrames(from); i < master.Frames(); ++i) {
        double u = std::min(1.0, (double(i) / kSampleRate - from) / (to - from));
        float g = float((1.0 - u) * (1.0 - u));
        master.left[i] *= g;
        master.right[i] *= g;
      }
    }
    // Bring the mix to a common loudness, let the saturator round off the kick's peaks,
    // then the limiter holds the ceiling.
    Level level = Measure(master);
    if (level.rms > 0) ApplyGain(master, DbToGain(-14.0f) / level.rms);
    for (auto* ch : {&master.left, &master.right})
      for (float& s : *ch) s = SoftClip(s * 1.1f) / 1.1f;
    Limit(master, DbToGain(-1.2f));
    FadeEdges(master, 0.002, 0.05);
    return master;
  }

  const SongDef& song_;
  double bar_, step_;
  Buses b_;
  std::vector<double> kickTimes_;
  std::vector<std::pair<double, double>> fades_;
};

}  // namespace

double SongSeconds(const SongDef& song) {
  int bars = 0;
  for (const Section& s : song.sections) bars += s.bars;
  // The tail is a whole bar (never shorter than kTail): the song loops, and a loop that lands
  // on a bar keeps the course's beat grid where it was instead of shifting it part of a bar.
  const double bar = 4.0 * 60.0 / song.bpm;
  return (bars + std::ceil(kTail / bar)) * bar;
}

Buffer RenderSong(const SongDef& song) { return SongRenderer(song).Render(); }

int DegreeToMidi(int root, Scale scale, int degree) {
  const int* table = scale == Scale::Major ? kMajor : kMinor;
  int oct = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
  return root + 12 * oct + table[degree - 7 * oct];
}

bool ParseDegree(char c, int& degree) {
  if (c >= '0' && c <= '9') degree = c - '0';
  else if (c >= 'A' && c <= 'E') degree = 10 + (c - 'A');
  else if (c >= 'a' && c <= 'g') degree = -1 - (c - 'a');
  else return false;
  return true;
}

}  // namespace lb::assetgen
