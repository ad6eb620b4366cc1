// Checking the command line's output files before the game starts.
#include "app/OutputFiles.h"

#include "platform/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace lb::app {

namespace fs = std::filesystem;

namespace {

/// The real path of `p`'s folder joined with its name: symbolic links and ".." in the folder
/// part resolve, so two spellings of one place compare equal. The name itself is kept, since a
/// file that does not exist yet has no real path.
fs::path Resolved(const fs::path& p) {
  std::error_code ec;
  fs::path absolute = fs::absolute(p, ec);
  if (ec) absolute = p;
  fs::path folder = fs::weakly_canonical(absolute.parent_path(), ec);
  if (ec) folder = absolute.parent_path().lexically_normal();
  return folder / absolute.filename();
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec;
}

/// Whether `path` can be opened for writing; a file made only to find out is removed again.
bool Creatable(const fs::path& path, std::string& why) {
  std::error_code ec;
  const bool existed = fs::exists(path, ec);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  ::close(fd);
  if (!existed) ::unlink(path.c_str());
  return true;
}

}  // namespace

std::string DataFileAt(const fs::path& output, const fs::path& dataFolder) {
  const fs::path out = Resolved(output);
  for (const char* name : kDataFolderFiles) {
    const fs::path own = dataFolder / name;
    if (Resolved(own) == out || SameFile(own, output)) return name;
  }
  return {};
}

bool CheckOutputPaths(const Options& o, const fs::path& dataFolder) {
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--events", &o.events}, {"--record", &o.record}, {"--screenshot", &o.screenshot}};
  for (const auto& [option, path] : outputs) {
    if (path->empty()) continue;
    if (const std::string own = DataFileAt(*path, dataFolder); !own.empty()) {
      Log::Error(option, " ", *path, " is the data folder's ", own, "; the game does not write over it");
      return false;
    }
  }
  // The events and the recording are opened before the run; the screenshot is written after it
  // (only with the window), so it is tried here.
  std::string why;
  if (!o.headless && !o.screenshot.empty() && !Creatable(o.screenshot, why)) {
    Log::Error("--screenshot: cannot create ", o.screenshot, ": ", why);
    return false;
  }
  return true;
}

}  // namespace lb::app
