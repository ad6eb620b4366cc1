// Small file-system helpers the game's folders share: a file written whole or not at all, a
// file read whole within a cap, and where the running program and the modules it loads on first
// use are. None of them blocks on a FIFO or writes through a link left at a temporary name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lb {

/// Writes `bytes` to `path` whole or not at all: into `path` + `suffix` first, then renamed over
/// `path` in one step, so a crash or a full disk halfway never leaves a cut file under the name.
/// The temporary file is always a new one (O_EXCL | O_NOFOLLOW, whatever stood at its name is
/// removed first): a link left there is never followed. False with `error` set (and the
/// temporary file removed) when it cannot.
bool WriteFileWhole(const std::filesystem::path& path, std::string_view bytes, std::string_view suffix,
                    std::string& error);

/// Opens `path` with `flags` (O_RDONLY, or O_WRONLY | O_APPEND | O_CREAT ...) only when it is a
/// regular file: opened without blocking and then checked, so a FIFO or a device is refused at
/// once. The descriptor (close-on-exec, blocking again), or -1 with `error` saying why.
int OpenRegularFile(const std::filesystem::path& path, int flags, std::string& error);

/// Reads the regular file `path` whole into `bytes` when it holds at most `maxBytes`. False with
/// `error` ("is not a regular file", "is larger than N bytes", "cannot be read (...)") and
/// `bytes` empty otherwise; never reads more than `maxBytes` + 1 bytes, whatever the size says.
bool ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes, std::string& error);

/// The folder of the running program (empty when the system cannot say).
std::filesystem::path ProgramFolder();

/// A module (a shared library the game loads on first use) named `file`: beside the program, as
/// in the build folder, or in lib/lanebeat/ of an install, found relative to the program so a
/// moved prefix still works. Empty when it is in neither place.
std::filesystem::path FindModule(std::string_view file);

}  // namespace lb
