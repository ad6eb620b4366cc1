// The last runs are named by a counter taken from the names already there, so the order
// survives restarts and clock changes; the oldest beyond the kept count go.
#include "app/ReplayFolder.h"

#include "game/DailyCourse.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace lb::app {

namespace {

/// The song's id as a file name part: letters and digits stay, anything else is '-'.
std::string SongFilePart(std::string_view song) {
  std::string out;
  for (char c : song.substr(0, 64)) out.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '-');
  return out.empty() ? "unknown" : out;
}

/// The numbers N of the last-N.lbr files in `folder`, in order.
std::vector<long> LastRunNumbers(const std::filesystem::path& folder) {
  std::vector<long> numbers;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() < 10 || name.rfind("last-", 0) != 0 || name.substr(name.size() - 4) != ".lbr") continue;
    long n = 0;
    const char* b = name.data() + 5;
    const char* end = name.data() + name.size() - 4;
    if (auto [p, err] = std::from_chars(b, end, n); err == std::errc() && p == end) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::filesystem::path LastRunPath(const std::filesystem::path& folder, long n) {
  char name[40];
  std::snprintf(name, sizeof name, "last-%06ld.lbr", n);
  return folder / name;
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::string error;
  if (!WriteFileWhole(path, bytes, ".tmp", error)) Log::Warning("replays: cannot write ", path.string(), ": ", error);
}

}  // namespace

bool ReadReplayFile(const std::filesystem::path& path, Replay& out, std::string& error) {
  std::string bytes;
  if (!ReadRegularFile(path, kMaxReplayFileBytes, bytes, error)) return false;
  return DecodeReplay(bytes, out, error);
}

void KeepRunReplay(const std::filesystem::path& folder, const Replay& run, const std::string& dailyDay) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string bytes = EncodeReplay(run);
  std::vector<long> numbers = LastRunNumbers(folder);
  const long next = numbers.empty() ? 1 : numbers.back() + 1;
  Write(LastRunPath(folder, next), bytes);
  numbers.push_back(next);
  for (std::size_t i = 0; i + kKeptLastRuns < numbers.size(); ++i)
    std::filesystem::remove(LastRunPath(folder, numbers[i]), ec);
  const std::filesystem::path best = dailyDay.empty() ? folder / ("best-" + SongFilePart(run.song) + ".lbr")
                                                      : folder / Marvolt::DailyReplayName(dailyDay, run.song);
  Replay stored;
  std::string error;
  bool beaten = true;
  if (std::filesystem::exists(best, ec)) {
    // The day's best is the latest of equal runs, as the server's daily board keeps it.
    if (ReadReplayFile(best, stored, error))
      beaten = dailyDay.empty() ? run.claim.score > stored.claim.score : run.claim.score >= stored.claim.score;
    else Log::Warning("replays: ", best.string(), " cannot be read (", error, "); skipped");
  }
  if (beaten) Write(best, bytes);
}

}  // namespace lb::app
