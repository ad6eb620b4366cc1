// The replay file: a small header, then every frame's input as a change against the one before
// (runs of unchanged frames as a count), then the frame times as ticks of 0.1 ms against the
// previous ones, all deflated. Reading inflates into a bounded buffer and checks every count against what is left.
#include "app/ReplayFile.h"

#include "platform/Audio.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lb::app {

namespace {

/// std::bit_cast, which Emscripten's libc++ (LLVM 13, the browser build's) does not have yet.
template <class To, class From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

constexpr char kMagic[4] = {'L', 'B', 'R', 'P'};
constexpr double kTick = 1e-4;
enum FrameField : unsigned {
  kDt = 1,
  kPointerBits = 2,
  kPointer = 4,
  kKeysHeld = 8,
  kKeysDown = 16,
  kText = 32,
  kQuit = 64,
  kScreen = 128
};

struct Writer {
  std::string out;
  void U(std::uint64_t v) {
    while (v >= 0x80) {
      out.push_back(char(v | 0x80));
      v >>= 7;
    }
    out.push_back(char(v));
  }
  void S(std::int64_t v) { U((std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63)); }
  void Str(std::string_view s) {
    U(s.size());
    out.append(s);
  }
  void F64(double d) { U(BitCast<std::uint64_t>(d)); }
  void F32(float f) { U(BitCast<std::uint32_t>(f)); }
};

struct Reader {
  std::string_view in;
  bool bad = false;
  std::uint64_t U() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (in.empty()) break;
      const auto b = std::uint8_t(in.front());
      in.remove_prefix(1);
      v |= std::uint64_t(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    bad = true;
    return 0;
  }
  std::int64_t S() {
    const std::uint64_t u = U();
    return std::int64_t(u >> 1) ^ -std::int64_t(u & 1);
  }
  std::string Str() {
    const std::uint64_t n = U();
    if (n > in.size()) {
      bad = true;
      return {};
    }
    std::string s(in.substr(0, n));
    in.remove_prefix(n);
    return s;
  }
  double F64() { return BitCast<double>(U()); }
  float F32() {
    const std::uint64_t u = U();
    if (u > 0xffffffffu) bad = true;
    return BitCast<float>(std::uint32_t(u));
  }
  std::int32_t I32() {
    const std::int64_t v = S();
    if (v < INT32_MIN || v > INT32_MAX) bad = true;
    return std::int32_t(v);
  }
};

/// The frame time as ticks when it is exactly a whole number of them (the window's are).
bool AsTicks(double dt, std::int64_t& ticks) {
  if (!(dt >= 0.0 && dt < 1e6)) return false;
  ticks = std::llround(dt / kTick);
  return double(ticks) * kTick == dt;
}

void WriteHeader(Writer& w, const Replay& r) {
  w.Str(r.gameVersion);
  w.U(r.seed);
  w.Str(r.song);
  w.Str(r.songHash);
  w.Str(r.songAnalysis);
  w.Str(r.settings);
  w.Str(r.firstScene);
  w.S(r.clockUtcTicks);
  w.S(r.clockOffsetTicks);
  w.U(r.prefs.size());
  for (const ReplayPref& p : r.prefs) {
    w.Str(p.key);
    w.U(std::uint8_t(p.kind));
    if (p.kind == 'i') w.S(p.i);
    else if (p.kind == 'f') w.F32(p.f);
    else w.Str(p.s);
  }
  w.S(r.claim.score);
  w.S(r.claim.coins);
  w.S(r.claim.deaths);
  w.S(r.claim.runs);
  w.U(r.claim.digest);
  w.U(r.texts.size());
  for (const std::string& t : r.texts) w.Str(t);
}

bool ReadHeader(Reader& rd, Replay& r) {
  r.gameVersion = rd.Str();
  r.seed = rd.U();
  r.song = rd.Str();
  r.songHash = rd.Str();
  r.songAnalysis = rd.Str();
  r.settings = rd.Str();
  r.firstScene = rd.Str();
  r.clockUtcTicks = rd.S();
  r.clockOffsetTicks = rd.S();
  const std::uint64_t prefs = rd.U();
  if (prefs > 4096) return false;
  for (std::uint64_t n = 0; n < prefs && !rd.bad; ++n) {
    ReplayPref p;
    p.key = rd.Str();
    p.kind = char(rd.U());
    if (p.kind == 'i') p.i = rd.I32();
    else if (p.kind == 'f') p.f = rd.F32();
    else if (p.kind == 's') p.s = rd.Str();
    else return false;
    r.prefs.push_back(std::move(p));
  }
  r.claim.score = rd.I32();
  r.claim.coins = rd.I32();
  r.claim.deaths = rd.I32();
  r.claim.runs = rd.I32();
  r.claim.digest = rd.U();
  const std::uint64_t texts = rd.U();
  if (texts > kMaxFrames) return false;
  for (std::uint64_t n = 0; n < texts && !rd.bad; ++n) r.texts.push_back(rd.Str());
  return !rd.bad;
}

unsigned Changes(const ReplayFrame& a, const ReplayFrame& b) {
  unsigned f = 0;
  if (a.pointerBits != b.pointerBits) f |= kPointerBits;
  if (a.pointer != b.pointer) f |= kPointer;
  if (a.keysHeld != b.keysHeld) f |= kKeysHeld;
  if (a.keysDown != b.keysDown) f |= kKeysDown;
  if (a.text != b.text) f |= kText;
  if (a.quit != b.quit) f |= kQuit;
  if (a.screen != b.screen) f |= kScreen;
  return f;
}

void WriteFrame(Writer& w, const ReplayFrame& f, unsigned changes) {
  w.U(changes);
  if (changes & kPointerBits) w.U(f.pointerBits);
  if (changes & kPointer) {
    w.F32(f.pointer.x);
    w.F32(f.pointer.y);
  }
  if (changes & kKeysHeld) w.U(f.keysHeld);
  if (changes & kKeysDown) w.U(f.keysDown);
  if (changes & kText) w.S(f.text);
  if (changes & kScreen) {
    w.S(f.screen.x);
    w.S(f.screen.y);
  }
}

bool ReadFrame(Reader& rd, ReplayFrame& f, std::size_t texts) {
  const std::uint64_t changes = rd.U();
  if (changes == 0 || changes > 0xff || (changes & kDt)) return false;
  if (changes & kPointerBits) f.pointerBits = std::uint8_t(rd.U());
  if (changes & kPointer) {
    f.pointer.x = rd.F32();
    f.pointer.y = rd.F32();
    if (!std::isfinite(f.pointer.x) || !std::isfinite(f.pointer.y)) return false;
  }
  if (changes & kKeysHeld) f.keysHeld = std::uint16_t(rd.U());
  if (changes & kKeysDown) f.keysDown = std::uint16_t(rd.U());
  if (changes & kText) {
    f.text = rd.I32();
    if (f.text < -1 || f.text >= std::int64_t(texts)) return false;
  }
  if (changes & kQuit) f.quit = !f.quit;
  if (changes & kScreen) {
    f.screen.x = rd.I32();
    f.screen.y = rd.I32();
    if (f.screen.x < 1 || f.screen.y < 1 || f.screen.x > 16384 || f.screen.y > 16384) return false;
  }
  return !rd.bad;
}

/// The frame times on their own, one code a frame: 0 a raw double follows, 1 the same as the
/// frame before, else the change in ticks from the last frame time given in ticks (zigzag + 1).
/// Kept apart from the input, a vsynced clock's two alternating values deflate to a bit or two.
void WriteFrameTimes(Writer& w, const std::vector<ReplayFrame>& frames) {
  double prev = 0.0;
  std::int64_t lastTicks = 0;
  for (const ReplayFrame& f : frames) {
    std::int64_t ticks = 0;
    if (BitCast<std::uint64_t>(f.dt) == BitCast<std::uint64_t>(prev)) {
      w.U(1);
    } else if (AsTicks(f.dt, ticks) && ticks != lastTicks) {
      const std::int64_t d = ticks - lastTicks;
      w.U(((std::uint64_t(d) << 1) ^ std::uint64_t(d >> 63)) + 1);
      lastTicks = ticks;
    } else {
      w.U(0);
      w.F64(f.dt);
    }
    prev = f.dt;
  }
}

bool ReadFrameTimes(Reader& rd, std::vector<ReplayFrame>& frames) {
  double prev = 0.0;
  std::int64_t lastTicks = 0;
  for (ReplayFrame& f : frames) {
    const std::uint64_t code = rd.U();
    if (code == 0) {
      f.dt = rd.F64();
    } else if (code == 1) {
      f.dt = prev;
    } else {
      const std::uint64_t z = code - 1;
      lastTicks += std::int64_t(z >> 1) ^ -std::int64_t(z & 1);
      f.dt = double(lastTicks) * kTick;
    }
    if (rd.bad || !(f.dt >= 0.0 && f.dt <= 1e6)) return false;
    prev = f.dt;
  }
  return true;
}

/// What a device on the frames' clock would take in pulls of the size it last took: a browser's
/// device (pulls of 1024 frames on the sound card's clock) then mostly takes as foretold. The
/// writer and the reader step it alike from the frame times and the counts as stored.
struct SoundForecast {
  double owed = 0.0;       ///< output the frame clock has run ahead of what was taken
  std::uint32_t pull = 0;  ///< the size of the pulls, from the last count given as it stands

  std::int64_t Pulls(double dt) {
    owed += dt * double(kAudioOutputRate);
    return pull && owed > 0.0 ? std::int64_t(std::floor(owed / double(pull))) : 0;
  }
  void Took(std::uint32_t audio) {
    // Held to two pulls either way: a device held back (a page before its first tap, a hidden
    // tab) would otherwise owe more and more, and every later count would be a surprise.
    owed = std::clamp(owed - double(audio), -2.0 * pull, 2.0 * pull);
  }
};

/// The sound device's share of each frame, one code a frame: 0 then the count as it stands,
/// else 1 + the zigzagged difference from the forecast in whole pulls.
void WriteAudio(Writer& w, const std::vector<ReplayFrame>& frames) {
  SoundForecast forecast;
  for (const ReplayFrame& f : frames) {
    const std::int64_t pulls = forecast.Pulls(f.dt);
    if (forecast.pull && f.audio % forecast.pull == 0) {
      const std::int64_t d = std::int64_t(f.audio / forecast.pull) - pulls;
      w.U(((std::uint64_t(d) << 1) ^ std::uint64_t(d >> 63)) + 1);
    } else {
      w.U(0);
      w.U(f.audio);
      if (f.audio) forecast.pull = f.audio;
    }
    forecast.Took(f.audio);
  }
}

/// False for a count past what a frame can take, or more sound in all than the timeline's
/// length and a minute: a file must not make the check render hours of silence.
bool ReadAudio(Reader& rd, std::vector<ReplayFrame>& frames) {
  double seconds = 0.0, sound = 0.0;
  SoundForecast forecast;
  for (ReplayFrame& f : frames) {
    const std::int64_t pulls = forecast.Pulls(f.dt);
    const std::uint64_t code = rd.U();
    std::int64_t n = 0;
    if (code == 0) {
      n = std::int64_t(std::min<std::uint64_t>(rd.U(), std::uint64_t(kMaxAudioPerFrame) + 1));
      if (n) forecast.pull = std::uint32_t(std::min<std::int64_t>(n, kMaxAudioPerFrame));
    } else {
      if (!forecast.pull || code > (std::uint64_t(1) << 40)) return false;
      const std::uint64_t z = code - 1;
      n = (pulls + (std::int64_t(z >> 1) ^ -std::int64_t(z & 1))) * std::int64_t(forecast.pull);
    }
    if (rd.bad || n < 0 || n > std::int64_t(kMaxAudioPerFrame)) return false;
    f.audio = std::uint32_t(n);
    forecast.Took(f.audio);
    seconds += f.dt;
    sound += double(n);
  }
  return sound <= (seconds + 60.0) * double(kAudioOutputRate);
}

void WriteFrames(Writer& w, const std::vector<ReplayFrame>& frames) {
  w.U(frames.size());
  ReplayFrame prev;
  std::uint64_t same = 0;
  for (const ReplayFrame& f : frames) {
    const unsigned changes = Changes(prev, f);
    if (!changes) {
      ++same;
      continue;
    }
    w.U(same);
    same = 0;
    WriteFrame(w, f, changes);
    prev = f;
  }
  w.U(same);
  WriteFrameTimes(w, frames);
  WriteAudio(w, frames);
}

bool ReadFrames(Reader& rd, Replay& r, std::string& error) {
  const std::uint64_t count = rd.U();
  if (rd.bad || count > kMaxFrames) {
    error = "too many frames";
    return false;
  }
  r.frames.reserve(count);
  ReplayFrame prev;
  for (;;) {
    const std::uint64_t same = rd.U();
    if (rd.bad || same > count - r.frames.size()) {
      error = "damaged timeline";
      return false;
    }
    r.frames.insert(r.frames.end(), same, prev);
    if (r.frames.size() == count) break;
    if (!ReadFrame(rd, prev, r.texts.size())) {
      error = "damaged frame";
      return false;
    }
    r.frames.push_back(prev);
  }
  if (!ReadFrameTimes(rd, r.frames)) {
    error = "damaged frame times";
    return false;
  }
  if (!ReadAudio(rd, r.frames)) {
    error = "damaged sound timeline, or overlong sound";
    return false;
  }
  if (!rd.in.empty()) {
    error = "bytes after the timeline";
    return false;
  }
  return true;
}

// zlib's default level: a session's whole replay is deflated again at every game over, and at the
// best level that took a fifth of a two-hour novice session's CPU for files 6 % smaller.
constexpr int kDeflateLevel = 6;

std::string Deflate(const std::string& raw) {
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
            kDeflateLevel);
  out.resize(size);
  return out;
}

/// Inflates at most kMaxInflatedBytes; false for a stream that is damaged, cut off or larger.
bool Inflate(std::string_view in, std::string& out, std::string& error) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    error = "cannot inflate";
    return false;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  out.resize(64 * 1024);
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (z.total_out == out.size()) {
      if (out.size() >= kMaxInflatedBytes) break;
      out.resize(std::min(out.size() * 2, kMaxInflatedBytes));
    }
    z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
    z.avail_out = uInt(out.size() - z.total_out);
    rc = inflate(&z, Z_NO_FLUSH);
  }
  out.resize(z.total_out);
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole) error = rc == Z_OK ? "inflates past the size limit" : "damaged compressed data";
  return whole;
}

}  // namespace

const char* GameVersion() { return LB_VERSION; }

double Replay::Length() const {
  double sum = 0.0;
  for (const ReplayFrame& f : frames) sum += f.dt;
  return sum;
}

std::string EncodeReplay(const Replay& replay) {
  Writer w;
  WriteHeader(w, replay);
  WriteFrames(w, replay.frames);
  std::string file(kMagic, 4);
  file.push_back(char(replay.formatVersion));
  return file + Deflate(w.out);
}

std::string ReplaySongFile(const Replay& replay) {
  for (const ReplayPref& p : replay.prefs)
    if (p.key == kReplaySongFileKey && p.kind == 's') return p.s;
  return {};
}

int ReplayFileVersion(std::string_view bytes) {
  if (bytes.size() < 5 || std::memcmp(bytes.data(), kMagic, 4) != 0) return -1;
  return std::uint8_t(bytes[4]);
}

bool DecodeReplay(std::string_view bytes, Replay& out, std::string& error) {
  out = Replay{};
  const int version = ReplayFileVersion(bytes);
  if (version < 0) {
    error = "not a replay";
    return false;
  }
  if (version != kReplayFormatVersion) {
    error = "replay format " + std::to_string(version) + ", this game reads " + std::to_string(kReplayFormatVersion);
    return false;
  }
  std::string raw;
  if (!Inflate(bytes.substr(5), raw, error)) return false;
  Reader rd{raw};
  if (!ReadHeader(rd, out)) {
    error = "damaged header";
    return false;
  }
  return ReadFrames(rd, out, error);
}

}  // namespace lb::app
