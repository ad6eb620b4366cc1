// Resource path checks and lookup; see ResourcePath.h.
#include "backends/mixer/ResourcePath.h"

#include <array>
#include <string>
#include <system_error>

namespace lb {

namespace {
// The order is the search priority within a root, and the comparison with a given extension is
// case-sensitive.
constexpr std::array<std::string_view, 3> kExtensions = {".ogg", ".wav", ".flac"};

bool IsFile(const std::filesystem::path& p) {
  // The error_code overload makes a failed lookup count as "not a file" instead of throwing.
  std::error_code error;
  return std::filesystem::is_regular_file(p, error);
}
}  // namespace

bool IsSafeResourcePath(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  std::filesystem::path p{std::string(path)};
  // Joining a root with an absolute path would discard the root.
  if (p.is_absolute() || p.has_root_path()) return false;
  for (const auto& part : p) {
    // Whole parts are compared, so "a..b" passes while "a/../b" is refused.
    if (part == "..") return false;
  }
  return true;
}

std::optional<std::filesystem::path> FindResource(const std::vector<std::filesystem::path>& roots,
                                                  std::string_view path) {
  if (!IsSafeResourcePath(path)) return std::nullopt;
  std::string name(path);
  std::string given = std::filesystem::path(name).extension().string();
  bool hasExtension = false;
  for (auto ext : kExtensions) hasExtension = hasExtension || given == ext;
  // Roots are the outer loop, so an earlier root's .flac wins over a later root's .ogg.
  for (const auto& root : roots) {
    if (hasExtension && IsFile(root / name)) return root / name;
    for (auto ext : kExtensions) {
      // Appended, not replaced, so "v1.2" becomes "v1.2.ogg".
      auto candidate = root / (name + std::string(ext));
      if (IsFile(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace lb
