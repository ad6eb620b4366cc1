// Finding a built-in resource by its path without extension ("Music/Sfx/ButtonClick") under
// the resource roots. Paths are checked before anything touches the disk: a resource path is
// relative and never climbs out of its root.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace lb {

/// True when `path` is non-empty, relative and has no ".." part.
bool IsSafeResourcePath(std::string_view path);
/// The first existing file root/path.{ogg,wav,flac}, roots and extensions in that order; a
/// path that already ends in one of those extensions is also tried as it is.
std::optional<std::filesystem::path> FindResource(const std::vector<std::filesystem::path>& roots,
                                                  std::string_view path);

}  // namespace lb
