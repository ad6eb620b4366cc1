// A song as data: key, tempo, chord progression, drum and bass patterns, melody phrases,
// instrument patches and an arrangement of sections. RenderSong turns it into a mixed,
// limited stereo track. Pattern strings hold 16 steps per bar (see Pattern notation below).
#pragma once

#include "Drums.h"
#include "Fx.h"
#include "Voice.h"

#include <string>
#include <vector>

namespace lb::assetgen {

// Pattern notation, one character per sixteenth note:
//   drums: 'X' accent, 'x' hit, 'g' ghost, '.' rest
//   bass:  'x' chord root, 'o' root an octave up, '5' the fifth, '-' hold the previous note, '.' rest
//   arp:   '0'..'7' index into the chord's tones over two octaves, '.' rest
//   melody: scale degree from the key root, '0'..'9' then 'A'..'E' (10..14) upward and
//           'a'..'g' (-1..-7) downward; '-' holds, '.' rests.

enum class Scale { Major, Minor };

struct Groove {
  std::string kick, clap, snare, hat, openHat, bass, arp;
};

/// One part of the arrangement; the flags say which instruments play in it.
struct Section {
  int bars = 4;
  bool kick = false, clap = false, snare = false, hats = false, openHats = false;
  bool bass = false, pad = true, arp = false;
  int lead = -1;          ///< Index into SongDef::phrases, or -1 for no melody.
  bool roll = false;      ///< Snare roll that speeds up across the section.
  bool riser = false;     ///< Noise sweep across the section.
  bool drop = false;      ///< Crash and sub drop on the first beat.
  bool fadeOut = false;   ///< The mix fades to silence across it and stays silent after (outros).
  double cutoffFrom = 1.0, cutoffTo = 1.0;  ///< Pad and arp filter multipliers across it.
};

/// Bus levels and send amounts of the mix.
struct MixLevels {
  float kick = 1.0f, snare = 0.5f, hat = 0.22f, bass = 0.5f, pad = 0.2f, arp = 0.16f, lead = 0.22f;
  float reverb = 0.9f, delay = 0.3f;
  float padDuck = 0.75f, bassDuck = 0.8f;
};

struct SongDef {
  std::string id, title, keyName;
  double bpm = 120;
  int rootMidi = 57;  ///< Key root; the melody's degree 0.
  Scale scale = Scale::Minor;
  double swing = 0.5;  ///< Share of a pair of sixteenths taken by the first, 0.5 = straight.
  std::vector<int> chords;  ///< Scale degree (0..6) of each bar's chord root, cycled.
  bool sevenths = false;
  int padLow = 55;          ///< Lowest MIDI note of the pad voicing window (one octave wide).
  int bassMidi = 45;        ///< The key root as played by the bass.
  Groove groove;
  std::vector<std::string> phrases;
  Patch bass, pad, arp, lead;
  KickParams kick;
  double snareTone = 190, snareDecay = 0.12;
  MixLevels mix;
  ReverbParams reverb;
  std::vector<Section> sections;
  uint64_t seed = 1;
};

/// The song's length in seconds, including the tail after the last bar: a whole number of bars.
double SongSeconds(const SongDef& song);
/// Renders, mixes and limits the song. Peaks stay below -1 dBFS.
Buffer RenderSong(const SongDef& song);

/// MIDI note of scale degree `degree` above `root` (negative degrees go below).
int DegreeToMidi(int root, Scale scale, int degree);
/// Parses one melody character; returns false for '-', '.' and anything unknown.
bool ParseDegree(char c, int& degree);

}  // namespace lb::assetgen
