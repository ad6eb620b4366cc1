// What the game knows of a song's music once it is analysed: tempo, the beat times (which
// follow a drifting tempo), the bar starts, loudness (EBU R128) and sections with an intensity.
// The analyser takes the song in pieces so that its start can be played while the rest is
// analysed; the result is kept as JSON in the data folder, versioned so a cache from an older
// analyser is redone.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SongFile.h"

namespace lb {

/// Raised whenever the analysis or its JSON changes meaning; a cache of another version is redone.
inline constexpr int kSongAnalysisVersion = 1;
/// The part of a song that is analysed first, on its own, so the song can start.
inline constexpr double kSongAnalysisHeadSeconds = 30.0;

/// A stretch of whole bars of like energy.
struct SongSection {
  double start = 0.0;      ///< seconds from the start of the file (a downbeat)
  int bars = 0;            ///< whole bars in the section
  float intensity = 0.0f;  ///< 0 (the song's quietest) to 1 (its loudest), from per-bar energy
  std::string kind;        ///< "intro", "verse", "chorus", "breakdown" or "outro"
};

struct SongAnalysis {
  int version = kSongAnalysisVersion;
  double duration = 0.0;           ///< seconds of audio the song has (all of it once complete)
  double analysed = 0.0;           ///< seconds covered by this result; == duration once complete
  bool complete = false;           ///< false for the result of the head alone
  double tempo = 0.0;              ///< beats per minute, from the median beat interval
  int meter = 4;                   ///< beats per bar: 2, 3 or 4
  std::vector<double> beats;       ///< seconds from the start of the file, rising
  std::vector<double> downbeats;   ///< the beats that start a bar, rising
  double loudness = -70.0;         ///< EBU R128 integrated loudness, LUFS (-70 for silence)
  std::vector<float> barLoudness;  ///< LUFS of each bar (one per downbeat)
  std::vector<SongSection> sections;
};

/// Imported songs play at this loudness, so walls and effects behave alike for every song.
inline constexpr double kSongTargetLufs = -14.0;
/// The linear gain that brings `analysis` to kSongTargetLufs: at most +12 dB (a near-silent
/// song is not blown up to full scale) and at least -24 dB; 1 for a song without a loudness.
inline float SongLoudnessGain(const SongAnalysis& analysis) {
  if (analysis.loudness <= -70.0) return 1.0f;
  const double db = std::clamp(kSongTargetLufs - analysis.loudness, -24.0, 12.0);
  return float(std::pow(10.0, db / 20.0));
}

/// The cache file's text: one JSON object with every field above (docs/audio.md: "Song analysis").
std::string SongAnalysisToJson(const SongAnalysis& analysis);
/// Parses a cache file's text; false with `error` when it is not valid JSON, is of another
/// `version`, or breaks the result's rules (times not rising, a meter other than 2, 3, 4, ...).
bool SongAnalysisFromJson(std::string_view text, SongAnalysis& out, std::string& error);

/// The analyser of one song. Feed it the song's samples in order (mono, at the rate it was made
/// for), ask for a result of what it has so far at any point, and Finish once at the end.
class SongAnalyzer {
public:
  virtual ~SongAnalyzer() = default;
  /// The rate Feed expects (the stream is opened at it, mono).
  virtual int SampleRate() const = 0;
  /// Adds the next `frames` mono samples.
  virtual void Feed(const float* mono, std::size_t frames) = 0;
  /// The analysis of everything fed so far, `complete` false: its beats hold in the whole result
  /// (but for those near its end), its meter and downbeats may change. Well under 100 ms for 30 s.
  virtual SongAnalysis Partial() = 0;
  /// The analysis of the whole song; call after the last Feed.
  virtual SongAnalysis Finish() = 0;
};

/// What AnalyseSong reports while it works; each callback may be empty. Called on its thread.
struct SongAnalysisCallbacks {
  /// Share of the song done, 0 to 1 (for "ANALYSING 42 %"), a few dozen times per song.
  std::function<void(float)> progress;
  /// The analysis of the song's first kSongAnalysisHeadSeconds, once, before the rest is read
  /// (not called for a song shorter than that: the complete result comes first).
  std::function<void(const SongAnalysis&)> head;
  /// When set and true, the work stops early and AnalyseSong returns false ("cancelled").
  const std::atomic<bool>* cancel = nullptr;
};

/// Makes analysers; the app installs the one the game uses.
class SongAnalyzerFactory {
public:
  virtual ~SongAnalyzerFactory() = default;
  virtual std::unique_ptr<SongAnalyzer> Create() = 0;
};

namespace detail {
inline SongAnalyzerFactory* songAnalyzerFactory = nullptr;
}
/// Installs the analyser factory (not owned); nullptr: none.
inline void SetSongAnalyzerFactory(SongAnalyzerFactory* factory) { detail::songAnalyzerFactory = factory; }
inline SongAnalyzerFactory* CurrentSongAnalyzerFactory() { return detail::songAnalyzerFactory; }

/// Decodes `path` with `decoder` and analyses it with `analyzer` from start to end, for a worker
/// thread. True with `out` complete; false with `error` one line (also logged) when the file
/// cannot be played (see SongDecoder::Open and SongStream::Error) or the work was cancelled.
bool AnalyseSong(SongDecoder& decoder, const std::filesystem::path& path, SongAnalyzer& analyzer,
                 const SongAnalysisCallbacks& callbacks, SongAnalysis& out, std::string& error);

}  // namespace lb
