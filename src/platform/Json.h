// Reading JSON that comes from outside the program (settings, scenes, templates, the project
// file, later the network) without trusting it: a size cap, a nesting cap enforced while the
// parser runs (the parser itself never recurses), and a result with a ready log text instead of
// an exception.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lb {

/// Caps on one JSON text. The defaults suit the game's asset files.
struct JsonLimits {
  std::size_t maxBytes = std::size_t(16) << 20;
  /// Arrays and objects nested deeper than this are refused (the top-level value is depth 1).
  int maxDepth = 256;
  /// Allows // and /* */ comments (asset files written by hand).
  bool comments = false;
};

/// A parsed value, or what was wrong with the text ("nested deeper than 256 levels").
struct JsonResult {
  std::optional<nlohmann::json> value;
  std::string error;
  explicit operator bool() const { return value.has_value(); }
};

/// Parses `text` under `limits`. Never throws; a document that passed keeps every later
/// recursive walk (copy, dump, merge) within `limits.maxDepth` levels.
JsonResult ParseJson(std::string_view text, const JsonLimits& limits = {});

/// Reads and parses a whole file under `limits`; the error says what failed, not the file name.
JsonResult ReadJsonFile(const std::filesystem::path& path, const JsonLimits& limits = {});

}  // namespace lb
