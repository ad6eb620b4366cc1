// JSON lines written whole with write(2).
#include "backends/headless/JsonLinesSink.h"

#include "platform/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace lb {

// Gathers each event as text in one buffer and passes it to the file descriptor with as many write
// calls as it takes. The first failure sets a flag that is never cleared: from then on a flush
// only empties the buffer, and closing returns false.
std::unique_ptr<JsonLinesSink> JsonLinesSink::Open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Error("cannot create the event file ", path.string(), ": ", std::strerror(errno));
    return nullptr;
  }
  return std::unique_ptr<JsonLinesSink>(new JsonLinesSink(fd));
}

JsonLinesSink::~JsonLinesSink() { Close(); }

bool JsonLinesSink::Close() {
  if (fd_ < 0) return !failed_;
  Flush();
  if (::close(fd_) != 0 && !failed_) {
    failed_ = true;
    std::fprintf(stderr, "[error] the event file could not be completed\n");
  }
  fd_ = -1;
  return !failed_;
}

void JsonLinesSink::Write(const nlohmann::ordered_json& line) {
  // Invalid UTF-8 in a string becomes the replacement character; the library's default handler
  // would throw here instead.
  pending_ += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  pending_ += '\n';
  if (pending_.size() >= kMaxPendingBytes) Flush();
}

void JsonLinesSink::Flush() {
  std::size_t done = 0;
  while (done < pending_.size() && !failed_ && fd_ >= 0) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    // A signal arrived before any byte was written, so the same range is tried again rather than
    // counted as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      std::fprintf(stderr, "[error] writing the event file failed (%s); later events are missing\n",
                   std::strerror(errno));
      break;
    }
    done += std::size_t(n);
  }
  pending_.clear();
}

}  // namespace lb
