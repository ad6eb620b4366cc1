// A replay: what a run needs to be played again exactly (the game and its version, the seed,
// the song, the values the game read, the clock) and its timeline of frame times and input.
// Stored delta-coded and zlib-compressed; reading is bounded, so a file from anywhere (the
// server takes them from players) costs at most kMaxInflatedBytes and kMaxFrames.
#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lb::app {

/// Raised whenever the stored layout or what a frame means changes; older files are refused.
inline constexpr int kReplayFormatVersion = 2;
inline constexpr std::size_t kMaxInflatedBytes = std::size_t{8} << 20;
inline constexpr std::size_t kMaxFrames = std::size_t{1} << 20;

/// Most output frames one frame may say the device took (over five seconds at 48 kHz).
inline constexpr std::uint32_t kMaxAudioPerFrame = 1u << 18;

/// One frame as the loop handed it to the world. Text typed is kept by index into Replay::texts,
/// so frames stay small.
struct ReplayFrame {
  double dt = 0.0;
  glm::vec2 pointer{0.0f, 0.0f};
  glm::ivec2 screen{540, 960};
  std::uint16_t keysHeld = 0;
  std::uint16_t keysDown = 0;
  std::uint8_t pointerBits = 0;  ///< 1 down, 2 held, 4 up
  bool quit = false;
  std::int32_t text = -1;
  /// Output frames the sound device took from the mixer since the frame before: the music the
  /// course follows is where the device has played it to, and a browser's device plays on its
  /// own clock (and not at all until the player's first tap).
  std::uint32_t audio = 0;

  bool operator==(const ReplayFrame&) const = default;
};

/// A stored value the game read during the session, as it first read it.
struct ReplayPref {
  std::string key;
  char kind = 'i';  ///< 'i', 'f' or 's'
  std::int32_t i = 0;
  float f = 0.0f;
  std::string s;
};

/// What the recording game saw at the end: checked against what the replay reaches.
struct ReplayOutcome {
  std::int32_t score = 0;
  std::int32_t coins = 0;
  std::int32_t deaths = 0;
  std::int32_t runs = 0;
  std::uint64_t digest = 0;
  bool operator==(const ReplayOutcome&) const = default;
};

struct Replay {
  int formatVersion = kReplayFormatVersion;
  std::string gameVersion;
  std::uint64_t seed = 1;
  /// "builtin:N" for a built-in song; an imported song adds its content hash and its analysis.
  std::string song;
  std::string songHash;
  std::string songAnalysis;
  /// The settings that shape the course, as a JSON object text.
  std::string settings = "{}";
  /// The scene the session began on: GameScene, or IntroScene in the window.
  std::string firstScene = "GameScene";
  std::int64_t clockUtcTicks = 0;
  std::int64_t clockOffsetTicks = 0;
  std::vector<ReplayPref> prefs;
  ReplayOutcome claim;
  std::vector<ReplayFrame> frames;
  std::vector<std::string> texts;

  /// Game seconds the timeline covers.
  double Length() const;
};

/// The version of the game this build is ("0.1.0").
const char* GameVersion();

/// The file's bytes: "LBRP", the format version, then the zlib stream.
std::string EncodeReplay(const Replay& replay);
/// False with `error` (one short phrase) for anything that is not a whole replay of this format.
bool DecodeReplay(std::string_view bytes, Replay& out, std::string& error);
/// The format version a file says it has (-1 when it is no replay); read without inflating.
int ReplayFileVersion(std::string_view bytes);

/// True for a replay's song id of a built-in song ("builtin:N"); an imported song is "imported:HASH".
inline bool IsBuiltinSong(std::string_view song) { return song.rfind("builtin:", 0) == 0; }
/// The stored value that names the chosen imported song's file, as the session first read it.
inline constexpr std::string_view kReplaySongFileKey = "SelectedSongFile";
/// That file as the replay has it; empty when the session read none.
std::string ReplaySongFile(const Replay& replay);

}  // namespace lb::app
