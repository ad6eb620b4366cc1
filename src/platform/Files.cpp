// The shared file helpers; see Files.h.
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Where an install keeps the modules, relative to the program's folder.
#ifndef LB_INSTALLED_MODULE_DIR
#define LB_INSTALLED_MODULE_DIR "../lib/lanebeat"
#endif

namespace lb {

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

/// A new, empty file at `temp`. Whatever stands there (a file a crash left, a link, a FIFO) is
/// removed first; unlinking a link removes the link, never what it points to, and O_EXCL with
/// O_NOFOLLOW refuses anything that appears at the name in between.
int CreateNew(const std::filesystem::path& temp, std::string& error) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  error = "cannot create " + temp.string() + ": " + std::strerror(errno);
  return -1;
}

}  // namespace

bool WriteFileWhole(const std::filesystem::path& path, std::string_view bytes, std::string_view suffix,
                    std::string& error) {
  std::filesystem::path temp = path;
  temp += std::string(suffix);
  const int fd = CreateNew(temp, error);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  if (::close(fd) != 0 || !written) {
    error = "cannot write " + temp.string();
    ::unlink(temp.c_str());
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    error = "cannot move " + temp.string() + " to " + path.string() + ": " + ec.message();
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

int OpenRegularFile(const std::filesystem::path& path, int flags, std::string& error) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    // A FIFO nobody reads (ENXIO), a link under O_NOFOLLOW (ELOOP), a folder opened to write.
    const int e = errno;
    error = e == ENXIO || e == ELOOP || e == EISDIR ? "not a regular file" : std::strerror(e);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = "not a regular file";
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes, std::string& error) {
  bytes.clear();
  const int fd = OpenRegularFile(path, O_RDONLY, error);
  if (fd < 0) {
    error = "cannot be read (" + error + ")";
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && std::uintmax_t(st.st_size) <= maxBytes;
  // The size may change while it is read: never more than one byte past the cap is taken.
  char chunk[65536];
  while (ok) {
    const std::size_t want = std::min(sizeof chunk, maxBytes + 1 - bytes.size());
    const ssize_t n = ::read(fd, chunk, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("cannot be read (") + std::strerror(errno) + ")";
      ::close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    bytes.append(chunk, std::size_t(n));
    ok = bytes.size() <= maxBytes;
  }
  ::close(fd);
  if (!ok) {
    error = "is larger than " + std::to_string(maxBytes) + " bytes";
    bytes.clear();
    return false;
  }
  return true;
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

std::filesystem::path FindModule(std::string_view file) {
  const std::filesystem::path folder = ProgramFolder();
  // Without this return, an empty folder joined with `file` would be looked up in the working
  // directory.
  if (folder.empty()) return {};
  std::error_code ec;
  // With the default, /opt/bin gives /opt/lib/lanebeat.
  for (const std::filesystem::path& candidate :
       {folder / file, (folder / LB_INSTALLED_MODULE_DIR / file).lexically_normal()})
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  return {};
}

}  // namespace lb
