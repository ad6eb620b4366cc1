// The custom I/O under the song decoder: plain reads and seeks over a file or a buffer.
#include "backends/ffmpeg/SongInput.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>

namespace lb {

namespace {
// Feeds FFmpeg through two callbacks, which get the SongInput back as their opaque pointer and
// keep `position` in step with the bytes handed out. A non-null `file` selects stdio, otherwise
// `memory` is read. Both open calls record `size`, refuse empty input and end in MakeContext,
// whose context holds `this`, so the object must not move afterwards.
constexpr int kBufferBytes = 64 * 1024;
}

SongInput::~SongInput() {
  if (context) {
    // Freeing the context does not free its buffer, and FFmpeg may have swapped the one
    // MakeContext allocated, so the current pointer is released first.
    av_freep(&context->buffer);
    avio_context_free(&context);
  }
  if (file) std::fclose(file);
}

bool SongInput::OpenFile(const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "not a file";
    return false;
  }
  file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return false;
  }
  if (std::fseek(file, 0, SEEK_END) != 0 || (size = std::ftell(file)) < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    error = "cannot be read";
    return false;
  }
  if (size == 0) {
    error = "the file is empty";
    return false;
  }
  return MakeContext(error);
}

bool SongInput::OpenMemory(std::vector<std::uint8_t> bytes, std::string& error) {
  memory = std::move(bytes);
  size = std::int64_t(memory.size());
  if (size == 0) {
    error = "the file is empty";
    return false;
  }
  return MakeContext(error);
}

bool SongInput::MakeContext(std::string& error) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  if (buffer) context = avio_alloc_context(buffer, kBufferBytes, 0, this, &ReadPacket, nullptr, &SeekTo);
  if (!context) {
    // Without a context the buffer still belongs to this function; av_free accepts null.
    av_free(buffer);
    error = "out of memory";
    return false;
  }
  return true;
}

int SongInput::ReadPacket(void* opaque, std::uint8_t* buffer, int want) {
  auto* self = static_cast<SongInput*>(opaque);
  std::int64_t got = 0;
  if (self->file) {
    got = std::int64_t(std::fread(buffer, 1, std::size_t(want), self->file));
  } else {
    // With 100 bytes, position 90 and want 64 this gives 10; the next call gives 0, reported as
    // AVERROR_EOF.
    got = std::clamp<std::int64_t>(self->size - self->position, 0, want);
    if (got > 0) std::memcpy(buffer, self->memory.data() + self->position, std::size_t(got));
  }
  self->position += got;
  return got > 0 ? int(got) : AVERROR_EOF;
}

std::int64_t SongInput::SeekTo(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<SongInput*>(opaque);
  whence &= ~AVSEEK_FORCE;
  // A question about the length, not a move: `position` stays put.
  if (whence == AVSEEK_SIZE) return self->size;
  std::int64_t target = offset;
  if (whence == SEEK_CUR) target = self->position + offset;
  else if (whence == SEEK_END) target = self->size + offset;
  else if (whence != SEEK_SET) return -1;
  // A target equal to `size` is allowed; the next read then reports the end.
  if (target < 0 || target > self->size) return -1;
  if (self->file && std::fseek(self->file, long(target), SEEK_SET) != 0) return -1;
  self->position = target;
  return target;
}

}  // namespace lb
