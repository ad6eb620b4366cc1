// Checking the command line's output files before the game starts.
#include "app/OutputFiles.h"

#include "platform/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lb::app {

namespace fs = std::filesystem;

namespace {

/// Where `p` leads: absolute, a link at its own name followed (also one that leads nowhere yet,
/// as opening it to write would create its target), then every link and ".." of the rest
/// resolved. A name that does not exist yet keeps its place under its folder's real path.
fs::path Resolved(const fs::path& p) {
  std::error_code ec;
  fs::path at = fs::absolute(p, ec);
  if (ec) at = p;
  for (int hops = 0; hops < 40 && fs::is_symlink(at, ec); ++hops) {
    const fs::path target = fs::read_symlink(at, ec);
    if (ec) break;
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  const fs::path real = fs::weakly_canonical(at, ec);
  return ec ? at.lexically_normal() : real;
}

/// The path of `p` under `folder`, or empty when `p` is not `folder` or below it.
std::string Below(const fs::path& p, const fs::path& folder) {
  auto [f, rest] = std::mismatch(folder.begin(), folder.end(), p.begin(), p.end());
  if (f != folder.end()) return {};
  const fs::path relative = p.lexically_relative(folder);
  return relative.empty() ? std::string(".") : relative.string();
}

/// A name in `folder` (searched a bounded depth and count) of the same file as `output` when
/// that file has more links than one: a hard link elsewhere writes the data folder's file too.
std::string HardLinkIn(const fs::path& output, const fs::path& folder) {
  struct stat out {};
  if (::stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode) || out.st_nlink < 2) return {};
  std::error_code ec;
  int seen = 0;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end && ++seen < 100000; it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino)
      return it->path().lexically_relative(folder).string();
  }
  return {};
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
  const fs::path folder = Resolved(dataFolder);
  if (std::string at = Below(Resolved(output), folder); !at.empty()) return at;
  return HardLinkIn(output, folder);
}

bool CheckOutputPaths(const Options& o, const fs::path& dataFolder) {
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--events", &o.events}, {"--record", &o.record}, {"--screenshot", &o.screenshot}};
  for (const auto& [option, path] : outputs) {
    if (path->empty()) continue;
    if (const std::string own = DataFileAt(*path, dataFolder); !own.empty()) {
      Log::Error(option, " ", *path, " lies inside the data folder ", dataFolder.string(), " (as ", own,
                 "); the game writes nothing there but its own files");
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
