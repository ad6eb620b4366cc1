// Small file-system helpers the game's folders share: a file written whole or not at all, and
// where the running program and the modules it loads on first use are.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lb {

/// Writes `bytes` to `path` whole or not at all: into `path` + `suffix` first, then renamed over
/// `path` in one step, so a crash or a full disk halfway never leaves a cut file under the name.
/// False with `error` set (and the temporary file removed) when it cannot.
bool WriteFileWhole(const std::filesystem::path& path, std::string_view bytes, std::string_view suffix,
                    std::string& error);

/// The folder of the running program (empty when the system cannot say).
std::filesystem::path ProgramFolder();

/// A module (a shared library the game loads on first use) named `file`: beside the program, as
/// in the build folder, or in lib/lanebeat/ of an install, found relative to the program so a
/// moved prefix still works. Empty when it is in neither place.
std::filesystem::path FindModule(std::string_view file);

}  // namespace lb
