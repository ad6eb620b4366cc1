// The recorder keeps frames in memory (about 40 bytes each) and copies the lot at a game over;
// the file it makes codes in a few bytes a second.
#include "app/ReplayRecorder.h"

#include <algorithm>
#include <cmath>

namespace lb::app {

ReplayFrame FrameOf(const InputState& s, double dt, glm::ivec2 screen, std::vector<std::string>& texts,
                    std::uint32_t audio) {
  ReplayFrame f;
  f.dt = dt;
  f.audio = audio;
  f.pointer = s.pointerPosition;
  f.screen = screen;
  f.pointerBits = std::uint8_t((s.pointerDown ? 1 : 0) | (s.pointerHeld ? 2 : 0) | (s.pointerUp ? 4 : 0));
  for (int k = 0; k < int(Key::Count); ++k) {
    if (s.keysHeld[k]) f.keysHeld |= std::uint16_t(1u << k);
    if (s.keysDown[k]) f.keysDown |= std::uint16_t(1u << k);
  }
  f.quit = s.quitRequested;
  if (!s.text.empty()) {
    f.text = std::int32_t(texts.size());
    texts.push_back(s.text);
  }
  return f;
}

void ApplyFrame(const ReplayFrame& f, const std::vector<std::string>& texts, InputState& s) {
  s.pointerDown = f.pointerBits & 1;
  s.pointerHeld = f.pointerBits & 2;
  s.pointerUp = f.pointerBits & 4;
  s.pointerPosition = f.pointer;
  for (int k = 0; k < int(Key::Count); ++k) {
    s.keysHeld[k] = f.keysHeld & (1u << k);
    s.keysDown[k] = f.keysDown & (1u << k);
  }
  s.quitRequested = f.quit;
  s.text = f.text >= 0 && std::size_t(f.text) < texts.size() ? texts[std::size_t(f.text)] : std::string();
}

Replay SessionReplayBase(std::uint64_t seed, World& world, const std::string& firstScene) {
  Replay r;
  r.gameVersion = GameVersion();
  r.seed = seed;
  r.song = "builtin:0";
  r.firstScene = firstScene;
  nlohmann::json shaping = nlohmann::json::object();
  if (const auto c = world.settings().find("course"); c != world.settings().end()) shaping["course"] = *c;
  r.settings = shaping.dump();
  r.clockUtcTicks = world.clock().UtcTicks();
  r.clockOffsetTicks = world.clock().UtcOffsetTicks(r.clockUtcTicks);
  return r;
}

ReplayRecorder::ReplayRecorder(World& world, Replay base, InputSource* input, FramePacer& pacer, const ReplayTap& tap,
                               const RecordingPreferences* prefs, bool roundFrameTimes, const Audio* sound)
    : world_(world),
      replay_(std::move(base)),
      input_(input),
      pacer_(pacer),
      tap_(tap),
      prefs_(prefs),
      round_(roundFrameTimes),
      sound_(sound),
      soundTaken_(sound ? sound->FramesOutput() : 0) {}

void ReplayRecorder::Sample(long frame, InputState& state) {
  if (input_) input_->Sample(frame, state);
  else state.BeginFrame();
  // The window sets the drawable's size in its BeginFrame: the size this frame lays out on.
  if (replay_.frames.size() < kMaxFrames)
    replay_.frames.push_back(FrameOf(state, pendingDt_, world_.ScreenSize(), replay_.texts, pendingAudio_));
}

void ReplayRecorder::SampleAt(long frame, double seconds, InputState& state) {
  if (input_) input_->SampleAt(frame, seconds, state);
  else state.BeginFrame();
  if (replay_.frames.size() < kMaxFrames)
    replay_.frames.push_back(FrameOf(state, pendingDt_, world_.ScreenSize(), replay_.texts, pendingAudio_));
}

double ReplayRecorder::BeginFrame() {
  double dt = pacer_.BeginFrame();
  if (round_) {
    // Whole milliseconds (as the file's 0.1 ms ticks); what is cut off goes to the next frame.
    // A vsynced clock then mostly alternates between two values, which codes in a bit or two.
    const double want = std::max(dt, 0.0) + carry_;
    dt = double(10 * std::llround(want / 1e-3)) * 1e-4;
    carry_ = want - dt;
  }
  pendingDt_ = dt;
  // What the device took while the world waited: in a page all of it (its callbacks run between
  // frames); a window's audio thread takes it at any moment, so there it is the nearest frame.
  if (sound_) {
    const std::uint64_t taken = sound_->FramesOutput();
    pendingAudio_ = std::uint32_t(std::min<std::uint64_t>(taken - soundTaken_, kMaxAudioPerFrame));
    soundTaken_ = taken;
  }
  return dt;
}

void ReplayRecorder::EndFrame() {
  pacer_.EndFrame();
  if (tap_.gameOvers() > gameOversSent_) {
    gameOversSent_ = tap_.gameOvers();
    if (onRun && replay_.frames.size() < kMaxFrames) onRun(Snapshot());
  }
}

void ReplayRecorder::Finish() {
  if (tap_.outcome().runs > tap_.gameOvers() && onRun && replay_.frames.size() < kMaxFrames) onRun(Snapshot());
}

Replay ReplayRecorder::Snapshot() const {
  Replay r = replay_;
  if (prefs_) r.prefs = prefs_->firstReads();
  r.claim = tap_.outcome();
  if (!tap_.song().empty()) r.song = tap_.song();
  if (!tap_.importedAnalysis().empty()) {
    r.songHash = tap_.importedHash();
    r.songAnalysis = tap_.importedAnalysis();
  }
  return r;
}

}  // namespace lb::app
