// What the generator makes: every clip with the files it is written to, and the song index.
// Generation runs the clips on worker threads; each clip is independent and seeded, so the
// output does not depend on the thread count.
#pragma once

#include "Dsp.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lb::assetgen {

struct Output {
  std::string path;   ///< Relative to the output folder.
  std::string alias;  ///< Another name --only accepts (the resource path), may be empty.
};

struct Clip {
  std::string name;
  std::vector<Output> outputs;  ///< Encoded once into the first, copied to the others.
  std::function<Buffer()> render;
  double quality = 0.5;
  std::string title;
};

/// Every clip the game loads, songs first.
std::vector<Clip> Catalog();

/// Name of the song index item, written to audio/songs/songs.json.
inline constexpr const char* kSongIndexName = "songs.json";

/// True when `name` selects `clip` (its name, an output path with or without ".ogg", or an alias).
bool Matches(const Clip& clip, const std::string& name);

/// Text of the song index: id (the song's index), name, file, title, bpm, key, seconds, the
/// time of the first downbeat and the sections (start in seconds, bars, intensity 0..1).
std::string SongIndexJson();

struct SongDef;
struct Section;
/// Seconds from the start of the song's file to its first downbeat.
double FirstDownbeat(const SongDef& song);
/// How hard a section hits, 0 (pads only) to 1 (kick, bass and backbeat): what the course
/// reads to lay lighter segments in intros and breakdowns.
double SectionIntensity(const Section& section);

/// Generates everything under `outDir`, or only the item named `only` when it is not empty.
/// Returns false (after logging why) when the name is unknown or any file failed.
bool Generate(const std::filesystem::path& outDir, const std::string& only);

}  // namespace lb::assetgen
