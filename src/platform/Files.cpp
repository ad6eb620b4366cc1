// The shared file helpers; see Files.h.
#include "platform/Files.h"

#include <fstream>
#include <system_error>

// Where an install keeps the modules, relative to the program's folder.
#ifndef LB_INSTALLED_MODULE_DIR
#define LB_INSTALLED_MODULE_DIR "../lib/lanebeat"
#endif

namespace lb {

// Replaces files by way of a temporary sibling and finds modules from the program's own location.
// Both failure exits of the write delete the temporary and report through `error`. The module
// search starts from ProgramFolder, whose empty path means unknown.
bool WriteFileWhole(const std::filesystem::path& path, std::string_view bytes, std::string_view suffix,
                    std::string& error) {
  std::filesystem::path temp = path;
  temp += std::string(suffix);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.flush();
    // The flush comes first so that a full disk shows in the stream state here; the destructor
    // would swallow the error.
    if (!out) {
      error = "cannot write " + temp.string();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    error = "cannot move " + temp.string() + " to " + path.string() + ": " + ec.message();
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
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
