// The capped log file.
#include "app/LogFile.h"

#include "platform/Files.h"

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lb::app {

namespace {

/// The log at `path` for appending, or null with a line on stderr: only a regular file is
/// written, opened without blocking and without following a link, so a FIFO at the name can
/// never stall the start and a link can never lead the log into another file.
std::FILE* OpenLog(const std::filesystem::path& path, bool truncate) {
  std::string why;
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | (truncate ? O_TRUNC : O_APPEND);
  const int fd = OpenRegularFile(path, flags, why);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "ab") : nullptr;
  if (!file) {
    if (fd >= 0) ::close(fd);
    std::fprintf(stderr, "[warning] cannot open the log file %s (%s); logging to stderr only\n", path.c_str(),
                 why.c_str());
  }
  return file;
}

}  // namespace

LogFile::LogFile(std::filesystem::path path, long maxBytes) : path_(std::move(path)), maxBytes_(maxBytes) {
  file_ = OpenLog(path_, false);
  if (file_) {
    std::fseek(file_, 0, SEEK_END);
    size_ = std::ftell(file_);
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
  file_ = OpenLog(path_, bool(ec));
  size_ = 0;
}

void LogFile::ReopenIfRemoved() {
  struct stat st {};
  if (!file_ || ::fstat(::fileno(file_), &st) != 0 || st.st_nlink > 0) return;
  // The file has no name any more (the data folder was removed): lines written to it are lost.
  // Once the folder is back, a new file takes its place; until then the old one is kept.
  std::error_code ec;
  if (!std::filesystem::is_directory(path_.parent_path(), ec)) return;
  if (std::FILE* fresh = OpenLog(path_, false)) {
    std::fclose(file_);
    file_ = fresh;
    size_ = 0;
  }
}

void LogFile::Write(LogLevel level, std::string_view text) {
  std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), int(text.size()), text.data());
  ReopenIfRemoved();
  if (!file_) return;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  const int n = std::fprintf(file_, "%s [%s] %.*s\n", stamp, LogLevelName(level), int(text.size()), text.data());
  std::fflush(file_);
  if (n > 0) size_ += n;
  if (size_ >= maxBytes_) Rotate();
}

}  // namespace lb::app
