// The song library on disk: its file in the data folder (written whole, or not at all), the
// music folder found and scanned, and files taken in one by one.
#include "audio/SongLibrary.h"

#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>

namespace Marvolt {

using namespace lb;

namespace {
constexpr const char* kLibraryFile = "songs.json";
constexpr int kLibraryVersion = 1;

bool IsSongFile(const std::filesystem::path& p) {
  static const std::set<std::string> kinds = {".mp3", ".ogg", ".oga", ".opus", ".flac", ".wav",
                                              ".m4a", ".aac", ".mp4", ".wma",  ".aiff", ".aif"};
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return kinds.count(ext) > 0;
}

std::string StateName(SongState s) { return s == SongState::Bad ? "bad" : "ok"; }

/// XDG_MUSIC_DIR from user-dirs.dirs ("$HOME/Music" or an absolute path); empty when not named.
std::filesystem::path XdgMusicDir(const std::filesystem::path& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path base = config && *config == '/' ? std::filesystem::path(config) : home / ".config";
  std::ifstream in(base / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("XDG_MUSIC_DIR=")) continue;
    std::string v = line.substr(14);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.starts_with("$HOME")) return home / std::filesystem::path(v.substr(5)).relative_path();
    if (!v.empty() && v.front() == '/') return v;
  }
  return {};
}
}  // namespace

std::filesystem::path ChooseMusicFolder(const std::string& setting) {
  if (!setting.empty()) return setting;
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') return {};
  std::filesystem::path xdg = XdgMusicDir(home);
  // The tool answers the home folder itself when no music folder is named; that is not one.
  if (!xdg.empty() && xdg.lexically_normal() != std::filesystem::path(home).lexically_normal()) return xdg;
  return std::filesystem::path(home) / "Music";
}

std::vector<std::filesystem::path> FindSongFiles(const std::filesystem::path& folder, int depth) {
  std::vector<std::filesystem::path> out;
  std::set<std::filesystem::path> seen;
  std::vector<std::pair<std::filesystem::path, int>> todo{{folder, 0}};
  while (!todo.empty()) {
    auto [dir, level] = todo.back();
    todo.pop_back();
    std::error_code ec;
    // Each folder once, by its real path: a link back up the tree is not followed again.
    const std::filesystem::path real = std::filesystem::canonical(dir, ec);
    if (ec || !seen.insert(real).second) continue;
    std::filesystem::directory_iterator it(dir, ec), end;
    if (ec) {
      Log::Warning("music folder: cannot read ", dir.string(), " (", ec.message(), "); its songs are left out");
      continue;
    }
    for (; it != end; it.increment(ec)) {
      if (ec) break;
      std::error_code sec;
      if (it->is_directory(sec)) {
        if (level < depth) todo.emplace_back(it->path(), level + 1);
      } else if (it->is_regular_file(sec) && IsSongFile(it->path())) {
        out.push_back(it->path());
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

void SongLibrary::Load() {
  if (dataFolder_.empty()) return;
  const std::filesystem::path file = dataFolder_ / kLibraryFile;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  JsonResult data = ReadJsonFile(file);
  if (!data || !data.value->is_object() || !(*data.value)["songs"].is_array()) {
    Log::Warning("song library ", file.string(), ": ", data ? "no song list" : data.error,
                 "; starting with an empty list (the file is kept as ", kLibraryFile, ".bad)");
    std::filesystem::copy_file(file, dataFolder_ / (std::string(kLibraryFile) + ".bad"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    return;
  }
  for (const nlohmann::json& e : (*data.value)["songs"]) {
    if (!e.is_object() || !e.contains("path") || !e["path"].is_string()) continue;
    LibrarySong s;
    s.path = e["path"].get<std::string>();
    s.size = e.value("size", std::uintmax_t(0));
    s.mtime = e.value("mtime", std::int64_t(0));
    s.hash = e.value("hash", std::string());
    s.title = e.value("title", s.path.stem().string());
    s.artist = e.value("artist", std::string());
    s.duration = e.value("duration", 0.0);
    s.tempo = e.value("tempo", 0.0);
    s.removed = e.value("removed", false);
    if (e.value("state", std::string()) == "bad") {
      s.state = SongState::Bad;
      s.error = e.value("error", std::string("it cannot be played"));
    }
    if (s.hash.size() != 64) s.hash.clear();
    // A damaged file's list may repeat a path; the first entry is the one kept.
    if (std::none_of(songs_.begin(), songs_.end(), [&](const LibrarySong& o) { return o.path == s.path; }))
      songs_.push_back(std::move(s));
  }
  for (LibrarySong& s : songs_) Refresh(s);
}

void SongLibrary::Save() {
  dirty_ = false;
  if (dataFolder_.empty()) return;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const LibrarySong& s : songs_) {
    nlohmann::ordered_json e = {{"path", s.path.string()}, {"size", s.size},
                                {"mtime", s.mtime},        {"hash", s.hash},
                                {"title", s.title},        {"artist", s.artist},
                                {"duration", s.duration},  {"tempo", s.tempo},
                                {"removed", s.removed},    {"state", StateName(s.state)}};
    if (s.state == SongState::Bad) e["error"] = s.error;
    list.push_back(std::move(e));
  }
  const nlohmann::ordered_json doc = {{"version", kLibraryVersion}, {"songs", std::move(list)}};
  std::string error;
  if (!WriteFileWhole(dataFolder_ / kLibraryFile, doc.dump(1), ".tmp", error))
    Log::Warning("song library not saved: ", error);
}

bool SongLibrary::Refresh(LibrarySong& song) {
  std::error_code ec;
  const bool there = std::filesystem::is_regular_file(song.path, ec);
  if (!there) {
    if (song.state != SongState::Missing) dirty_ = true;
    if (song.state == SongState::Analysing && job_) job_->cancel.store(true);
    song.state = SongState::Missing;
    return false;
  }
  const std::uintmax_t size = std::filesystem::file_size(song.path, ec);
  const auto time = std::filesystem::last_write_time(song.path, ec);
  // Nanoseconds since 1970, so the file reads the same whatever clock the library was built with.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
  // libc++ before LLVM 15 (Emscripten's) has no to_sys; its file clock counts from 1970 already.
  const auto sinceEpoch = time.time_since_epoch();
#else
  const auto sinceEpoch = std::chrono::file_clock::to_sys(time).time_since_epoch();
#endif
  const std::int64_t mtime = std::int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count());
  if (size == song.size && mtime == song.mtime) {
    // Back again after it was missing: it is read anew (its cache makes that quick).
    if (song.state == SongState::Missing) song.state = SongState::Waiting;
    return true;
  }
  // A changed file is another song, as far as anyone can tell: identified and analysed again.
  song.size = size;
  song.mtime = mtime;
  song.hash.clear();
  song.grid.reset();
  song.tempo = 0.0;
  song.error.clear();
  if (song.state != SongState::Analysing) song.state = SongState::Waiting;
  dirty_ = true;
  return false;
}

std::size_t SongLibrary::Insert(const std::filesystem::path& file) {
  for (std::size_t i = 0; i < songs_.size(); ++i)
    if (songs_[i].path == file) {
      Refresh(songs_[i]);
      return i;
    }
  LibrarySong s;
  s.path = file;
  s.title = file.stem().string();
  Refresh(s);
  songs_.push_back(std::move(s));
  dirty_ = true;
  return songs_.size() - 1;
}

std::optional<std::size_t> SongLibrary::Add(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(file, ec).lexically_normal();
  if (ec || !std::filesystem::is_regular_file(full, ec)) {
    Log::Warning("song \"", file.string(), "\": not a file that can be read; not added");
    return std::nullopt;
  }
  const std::size_t i = Insert(full);
  if (songs_[i].removed) {
    songs_[i].removed = false;
    dirty_ = true;
  }
  return i;
}

void SongLibrary::Remove(std::size_t index) {
  if (index >= songs_.size() || songs_[index].removed) return;
  songs_[index].removed = true;
  if (songs_[index].state == SongState::Analysing && job_) job_->cancel.store(true);
  dirty_ = true;
  Save();
}

void SongLibrary::Scan() {
  for (LibrarySong& s : songs_) Refresh(s);
  std::error_code ec;
  if (musicFolder_.empty() || !std::filesystem::is_directory(musicFolder_, ec)) return;
  for (const std::filesystem::path& file : FindSongFiles(musicFolder_)) {
    const std::filesystem::path full = std::filesystem::absolute(file, ec).lexically_normal();
    // A song the player took off the list stays off, though its file is still in the folder.
    Insert(full);
  }
  if (dirty_) Save();
}

}  // namespace Marvolt
