// Where FFmpeg reads a song from: a local file or a buffer in memory, behind one custom I/O
// context, so no path ever reaches FFmpeg's protocol layer ("concat:", "http:" and the like
// cannot be named by a file name) and the fuzz target runs the same code as the game.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
struct AVIOContext;
}

namespace lb {

class SongInput {
public:
  SongInput() = default;
  SongInput(const SongInput&) = delete;
  SongInput& operator=(const SongInput&) = delete;
  ~SongInput();
  /// Opens a local regular file; false with `error` when it is missing, unreadable or empty.
  bool OpenFile(const std::filesystem::path& path, std::string& error);
  /// Reads from `bytes` (kept here); false with `error` when it is empty.
  bool OpenMemory(std::vector<std::uint8_t> bytes, std::string& error);
  /// The I/O context to hand to avformat (owned here); null until opened.
  AVIOContext* Context() const { return context; }

private:
  bool MakeContext(std::string& error);
  static int ReadPacket(void* self, std::uint8_t* buffer, int size);
  static std::int64_t SeekTo(void* self, std::int64_t offset, int whence);
  std::FILE* file = nullptr;
  std::vector<std::uint8_t> memory;
  std::int64_t size = 0;
  std::int64_t position = 0;
  AVIOContext* context = nullptr;
};

}  // namespace lb
