// The capped log file.
#include "app/LogFile.h"

#include <ctime>

namespace lb::app {

LogFile::LogFile(std::filesystem::path path, long maxBytes) : path_(std::move(path)), maxBytes_(maxBytes) {
  file_ = std::fopen(path_.c_str(), "ab");
  if (file_) {
    // Append mode keeps earlier runs' lines; seeking to the end makes `ftell` count them towards
    // the cap.
    std::fseek(file_, 0, SEEK_END);
    size_ = std::ftell(file_);
  } else {
    std::fprintf(stderr, "[warning] cannot open the log file %s; logging to stderr only\n", path_.c_str());
  }
}

LogFile::~LogFile() {
  if (file_) std::fclose(file_);
}

void LogFile::Rotate() {
  std::fclose(file_);
  std::error_code ec;
  std::filesystem::path old = path_;
  old += ".1";
  std::filesystem::rename(path_, old, ec);
  // After a failed rename the full file is still in place, so it is emptied to keep the cap;
  // otherwise a new one is started. Either way the size restarts at 0.
  file_ = std::fopen(path_.c_str(), ec ? "wb" : "ab");
  size_ = 0;
}

void LogFile::Write(LogLevel level, std::string_view text) {
  std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), int(text.size()), text.data());
  if (!file_) return;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  const int n = std::fprintf(file_, "%s [%s] %.*s\n", stamp, LogLevelName(level), int(text.size()), text.data());
  std::fflush(file_);
  if (n > 0) size_ += n;
  // Checked after writing, so a line is never split: with a cap of 100, 95 bytes plus 20 reach
  // 115, then rotate.
  if (size_ >= maxBytes_) Rotate();
}

}  // namespace lb::app
