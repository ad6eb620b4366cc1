// The song library's list and its worker: one song at a time is identified (its hash), then its
// analysis is read from the cache or made and cached; the game thread takes the results in.
#include "audio/SongLibrary.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace Marvolt {

using namespace lb;

namespace {
SongLibrary* currentLibrary = nullptr;
// A cache file is a few hundred kilobytes for the longest song we play; past this it is damage.
constexpr std::uintmax_t kMaxCacheBytes = 16u << 20;

/// The cached analysis of `hash`, when there is a good one of this version; a damaged or older
/// one is one log line and is analysed again.
std::optional<SongAnalysis> ReadCache(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) return std::nullopt;
  std::string error;
  SongAnalysis analysis;
  const auto bytes = std::filesystem::file_size(file, ec);
  if (ec || bytes > kMaxCacheBytes) {
    error = "unreadable or too large";
  } else {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad() || !SongAnalysisFromJson(text.str(), analysis, error)) {
      if (error.empty()) error = "unreadable";
    } else if (!analysis.complete) {
      error = "holds only part of the song";
    }
  }
  if (error.empty()) return analysis;
  Log::Warning("song analysis cache ", file.string(), ": ", error, "; analysing the song again");
  return std::nullopt;
}
}  // namespace

void SetSongLibrary(SongLibrary* library) { currentLibrary = library; }
SongLibrary* CurrentSongLibrary() { return currentLibrary; }

/// One song's work on the worker thread, and what it hands back to the game thread.
struct SongLibrary::Job {
  std::size_t index = 0;
  std::filesystem::path path;
  std::filesystem::path cacheFolder;
  std::string knownHash;
  std::atomic<float> progress{0.0f};
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  std::mutex lock;  // guards what follows
  bool haveInfo = false, infoTaken = false;
  SongInfo info;
  std::string hash;
  std::optional<SongAnalysis> head, full;
  bool headTaken = false;
  std::string error;

  void Run();
  /// The song's identity and tags; false with `error` when it cannot be read.
  bool Identify(SongDecoder& decoder);
  void Analyse(SongDecoder& decoder, SongAnalyzerFactory& factory);
};

bool SongLibrary::Job::Identify(SongDecoder& decoder) {
  std::string why;
  auto stream = decoder.Open(path, SongFormat{0, 0}, why);
  if (!stream) {
    std::lock_guard l(lock);
    error = why;
    return false;
  }
  const SongInfo tags = stream->Info();
  // An entry that is known and unchanged keeps its identity; only its tags are read again.
  std::string id = knownHash.empty() ? SongIdentity(*stream, why) : knownHash;
  std::lock_guard l(lock);
  // A short song is read to its end here: damage in it has been said in the log by the stream.
  if (!stream->Error().empty()) {
    error = stream->Error();
    return false;
  }
  if (id.empty()) {
    error = why.empty() ? "it cannot be read" : why;
    Log::Warning("song \"", path.string(), "\": cannot play this file: ", error);
    return false;
  }
  info = tags;
  hash = id;
  haveInfo = true;
  return true;
}

void SongLibrary::Job::Analyse(SongDecoder& decoder, SongAnalyzerFactory& factory) {
  const std::filesystem::path cache = cacheFolder.empty() ? cacheFolder : cacheFolder / (hash + ".json");
  if (std::optional<SongAnalysis> cached = ReadCache(cache)) {
    std::lock_guard l(lock);
    full = std::move(cached);
    return;
  }
  auto analyzer = factory.Create();
  SongAnalysisCallbacks callbacks;
  callbacks.progress = [this](float p) { progress.store(p, std::memory_order_relaxed); };
  callbacks.head = [this](const SongAnalysis& a) {
    std::lock_guard l(lock);
    head = a;
  };
  callbacks.cancel = &cancel;
  SongAnalysis out;
  std::string why;
  if (!AnalyseSong(decoder, path, *analyzer, callbacks, out, why)) {
    std::lock_guard l(lock);
    error = why;
    return;
  }
  if (!cache.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(cacheFolder, ec);
    std::string writeError;
    if (!WriteFileWhole(cache, SongAnalysisToJson(out), ".tmp", writeError))
      Log::Warning("song analysis cache ", cache.string(), " not written: ", writeError);
  }
  std::lock_guard l(lock);
  full = std::move(out);
}

void SongLibrary::Job::Run() {
  SongDecoder* decoder = CurrentSongDecoder();
  SongAnalyzerFactory* factory = CurrentSongAnalyzerFactory();
  if (!decoder || !factory) {
    std::lock_guard l(lock);
    error = "this build has no song decoder";
  } else if (Identify(*decoder)) {
    Analyse(*decoder, *factory);
  }
  done.store(true, std::memory_order_release);
}

SongLibrary::SongLibrary(std::filesystem::path dataFolder, std::filesystem::path musicFolder)
    : dataFolder_(std::move(dataFolder)), musicFolder_(std::move(musicFolder)) {
  Load();
}

SongLibrary::~SongLibrary() {
  if (job_) job_->cancel.store(true);
  if (worker_.joinable()) worker_.join();
  if (currentLibrary == this) currentLibrary = nullptr;
}

std::vector<std::size_t> SongLibrary::Listed() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < songs_.size(); ++i)
    if (!songs_[i].removed) out.push_back(i);
  return out;
}

const LibrarySong* SongLibrary::FindByHash(const std::string& hash) const {
  if (hash.empty()) return nullptr;
  for (const LibrarySong& s : songs_)
    if (s.hash == hash && !s.removed) return &s;
  return nullptr;
}

const SongGrid* SongLibrary::GridOfClip(const std::string& clipName) const {
  if (!clipName.starts_with("song-")) return nullptr;
  const LibrarySong* song = FindByHash(clipName.substr(5));
  return song ? song->grid.get() : nullptr;
}

void SongLibrary::ApplyAnalysis(LibrarySong& song, const SongAnalysis& analysis) {
  song.tempo = analysis.tempo;
  song.loudness = analysis.loudness;
  song.gain = SongLoudnessGain(analysis);
  if (analysis.complete && analysis.duration > 0.0) song.duration = analysis.duration;
  song.grid = std::make_shared<const SongGrid>(GridFromAnalysis(analysis, song.ClipName(), song.duration));
  if (analysis.complete) song.analysis = std::make_shared<const SongAnalysis>(analysis);
  dirty_ = true;
}

std::size_t SongLibrary::AddAnalysed(const std::filesystem::path& path, const std::string& hash,
                                     const SongAnalysis& analysis) {
  LibrarySong song;
  song.path = path;
  song.hash = hash;
  song.title = path.stem().string();
  song.duration = analysis.duration;
  ApplyAnalysis(song, analysis);
  song.state = SongState::Ready;
  songs_.push_back(std::move(song));
  return songs_.size() - 1;
}

void SongLibrary::StartNext() {
  for (std::size_t i = 0; i < songs_.size(); ++i) {
    LibrarySong& s = songs_[i];
    if (s.removed || s.state != SongState::Waiting) continue;
    s.state = SongState::Analysing;
    s.progress = 0.0f;
    job_ = std::make_shared<Job>();
    job_->index = i;
    job_->path = s.path;
    job_->knownHash = s.hash;
    if (!dataFolder_.empty()) job_->cacheFolder = dataFolder_ / "analysis";
    worker_ = std::thread([job = job_] { job->Run(); });
    return;
  }
}

void SongLibrary::Finish(Job& job) {
  LibrarySong& s = songs_[job.index];
  dirty_ = true;
  if (job.cancel.load()) {
    // Stopped because it went missing or off the list: it is done again when it is back.
    if (s.state == SongState::Analysing) s.state = SongState::Waiting;
    return;
  }
  if (!job.error.empty()) {
    s.state = SongState::Bad;
    s.error = job.error;
    s.grid.reset();
    return;
  }
  if (job.full) ApplyAnalysis(s, *job.full);
  s.state = SongState::Ready;
  s.progress = 1.0f;
}

void SongLibrary::Poll() {
  if (job_) {
    Job& j = *job_;
    LibrarySong& s = songs_[j.index];
    s.progress = j.progress.load(std::memory_order_relaxed);
    const bool done = j.done.load(std::memory_order_acquire);
    {
      std::lock_guard l(j.lock);
      if (j.haveInfo && !j.infoTaken) {
        j.infoTaken = true;
        s.hash = j.hash;
        s.title = j.info.title;
        s.artist = j.info.artist;
        if (j.info.duration > 0.0) s.duration = j.info.duration;
        dirty_ = true;
      }
      if (j.head && !j.headTaken) {
        j.headTaken = true;
        ApplyAnalysis(s, *j.head);
      }
    }
    if (done) {
      worker_.join();
      Finish(j);
      job_.reset();
    }
  }
  if (!job_) StartNext();
  if (dirty_) Save();
}

bool SongLibrary::WaitIdle(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    Poll();
    if (!job_) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace Marvolt
