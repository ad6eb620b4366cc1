// The asset list and the generation run: render, encode, copy, index.
#include "Catalog.h"

#include "OggWriter.h"
#include "SongBook.h"
#include "SoundEffects.h"
#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

namespace lb::assetgen {
namespace {

// Builds the list of songs and sound effects, renders the chosen ones to Ogg files and writes a
// JSON index of the songs. Generate selects entries of Catalog through Matches, writes the index
// first when it is wanted, then gives RunAll pointers to the chosen clips. The worker threads
// there take clips one by one and pass them to MakeClip, coordinating through an atomic counter
// and a success flag. A failed clip makes the result false but does not stop the others.
uint32_t NameHash(const std::string& s) {
  // FNV-1a over the bytes of the name: the value is the same on every run and platform, which
  // std::hash does not promise.
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// The plain path comes first, so it is the one encoded; an alias adds a copy under resources/, as
// "button" does with "Music/Sfx/ButtonClick".
Clip Effect(const std::string& name, Buffer (*render)(), const std::string& alias = "") {
  Clip c{name, {{"audio/sfx/" + name + ".ogg", ""}}, render, 0.6, ""};
  if (!alias.empty()) c.outputs.push_back({"resources/" + alias + ".ogg", alias});
  return c;
}

// Copies to a ".part" file beside the target and renames it, so a copy that fails midway never
// leaves a truncated file under the final name.
bool CopyInto(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::create_directories(to.parent_path(), ec);
  std::filesystem::path temp = to;
  temp += ".part";
  if (!ec) std::filesystem::copy_file(from, temp, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) std::filesystem::rename(temp, to, ec);
  if (ec) {
    Log::Error("assetgen: cannot copy ", from.string(), " to ", to.string(), ": ", ec.message());
    // This reuses ec, so it has to follow the log line that reads the original error.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

// Needs at least one output, since the first is the encoded file that the others are copied from.
bool MakeClip(const Clip& clip, const std::filesystem::path& outDir) {
  Buffer audio = clip.render();
  OggOptions options{2, clip.quality, clip.title, NameHash(clip.name)};
  const std::filesystem::path first = outDir / clip.outputs.front().path;
  if (!WriteOgg(first, audio, options)) return false;
  for (size_t k = 1; k < clip.outputs.size(); ++k)
    if (!CopyInto(first, outDir / clip.outputs[k].path)) return false;
  Log::Info("assetgen: ", clip.name, " (", audio.Frames() / double(kSampleRate), " s)");
  return true;
}

bool WriteIndex(const std::filesystem::path& outDir) {
  std::error_code ec;
  const std::filesystem::path path = outDir / "audio/songs/songs.json";
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::trunc);
  out << SongIndexJson();
  // Closing before the check flushes the buffered text, so a failed final write shows up in the
  // stream state.
  out.close();
  if (ec || !out) {
    Log::Error("assetgen: cannot write ", path.string());
    return false;
  }
  return true;
}

// Runs the clips on up to hardware_concurrency threads; clips are taken in list order, so
// the long songs start first.
bool RunAll(const std::vector<const Clip*>& clips, const std::filesystem::path& outDir) {
  std::atomic<size_t> next{0};
  std::atomic<bool> ok{true};
  auto worker = [&] {
    // The atomic increment returns the old value, so no two threads get the same clip.
    for (size_t i; (i = next++) < clips.size();)
      if (!MakeClip(*clips[i], outDir)) ok = false;
  };
  // hardware_concurrency may return 0, hence the lower bound of 1. The list must not be empty, or
  // the bounds would cross; Generate checks that before calling.
  size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, clips.size());
  std::vector<std::thread> pool;
  // Counting starts at 1 because the calling thread works too.
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
  return ok;
}

// The arrangement as the game needs it: where each section starts, how long it is, and how
// hard it hits (the course lays lighter segments in the quiet ones).
nlohmann::json SectionsJson(const SongDef& song) {
  nlohmann::json out = nlohmann::json::array();
  // Four beats to the bar: 120 bpm gives 2 seconds.
  const double bar = 4.0 * 60.0 / song.bpm;
  // Bars are summed as integers and multiplied once per section, so rounding errors do not build
  // up along the song.
  int at = 0;
  for (const Section& sec : song.sections) {
    const double start = FirstDownbeat(song) + at * bar;
    out.push_back({{"start", std::round(start * 1e6) / 1e6}, {"bars", sec.bars},
                   {"intensity", SectionIntensity(sec)}});
    at += sec.bars;
  }
  return out;
}

}  // namespace

double FirstDownbeat(const SongDef&) {
  // The renderer starts bar one on the very first sample.
  return 0.0;
}

double SectionIntensity(const Section& sec) {
  // A fading section ignores bass and backbeat. Otherwise the weights add up: kick and bass
  // without clap or snare give 0.8.
  if (sec.fadeOut) return sec.kick ? 0.5 : 0.0;
  return (sec.kick ? 0.5 : 0.0) + (sec.bass ? 0.3 : 0.0) + (sec.clap || sec.snare ? 0.2 : 0.0);
}

std::vector<Clip> Catalog() {
  std::vector<Clip> clips;
  for (const SongDef& song : SongBook()) {
    // The lambda captures its own copy of the song, so the clip can be rendered after this loop
    // has ended.
    clips.push_back({song.id, {{"audio/songs/" + song.id + ".ogg", ""}},
                     [song] { return RenderSong(song); }, 0.45, song.title});
  }
  // The first song is the gameplay background music and the menu's BackgroundMusic clip.
  clips.front().outputs.push_back({"resources/Music/BackgroundMusic.ogg", "Music/BackgroundMusic"});
  clips.push_back(Effect("button", ButtonClick, "Music/Sfx/ButtonClick"));
  clips.push_back(Effect("coin", Coin));
  clips.push_back(Effect("gameOver", GameOverSting));
  clips.push_back(Effect("tick", Tick));
  clips.push_back(Effect("rewarded", Rewarded));
  clips.push_back(Effect("unlock", Unlock));
  clips.push_back(Effect("jump", Jump));
  clips.push_back(Effect("score", ScoreBlip));
  clips.push_back({"Music/GameOver", {{"resources/Music/GameOver.ogg", "Music/GameOver"}},
                   GameOverJingle, 0.6, ""});
  return clips;
}

bool Matches(const Clip& clip, const std::string& name) {
  if (clip.name == name) return true;
  for (const Output& o : clip.outputs) {
    // Drops the four characters of ".ogg", so "audio/sfx/coin" selects "audio/sfx/coin.ogg".
    std::string bare = o.path.substr(0, o.path.size() - 4);
    if (o.path == name || bare == name || (!o.alias.empty() && o.alias == name)) return true;
  }
  return false;
}

std::string SongIndexJson() {
  nlohmann::json songs = nlohmann::json::array();
  int id = 0;
  for (const SongDef& song : SongBook()) {
    // The length goes through whole frames, as in a sample buffer, before it is rounded to
    // milliseconds.
    double frames = double(ToFrames(SongSeconds(song)));
    songs.push_back({{"id", id++}, {"name", song.id}, {"file", song.id + ".ogg"},
                     {"title", song.title}, {"bpm", song.bpm}, {"key", song.keyName},
                     {"seconds", std::round(frames / kSampleRate * 1000.0) / 1000.0},
                     {"downbeat", FirstDownbeat(song)}, {"sections", SectionsJson(song)}});
  }
  return nlohmann::json{{"songs", songs}}.dump(2) + "\n";
}

bool Generate(const std::filesystem::path& outDir, const std::string& only) {
  // The chosen pointers refer into this vector, so it must outlive RunAll and stay unmodified.
  const std::vector<Clip> catalog = Catalog();
  std::vector<const Clip*> chosen;
  for (const Clip& c : catalog)
    if (only.empty() || Matches(c, only)) chosen.push_back(&c);
  const bool index = only.empty() || only == kSongIndexName || only == "audio/songs/songs.json";
  if (chosen.empty() && !index) {
    Log::Error("assetgen: no asset named '", only, "' (see --list)");
    return false;
  }
  bool ok = index ? WriteIndex(outDir) : true;
  // RunAll stands on the left of && so that the clips are still made when the index failed.
  if (!chosen.empty()) ok = RunAll(chosen, outDir) && ok;
  return ok;
}

}  // namespace lb::assetgen
