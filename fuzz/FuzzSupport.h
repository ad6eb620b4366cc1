// Shared pieces of the fuzz programs: a scratch folder that lives for the whole run (on tmpfs
// when there is one, since most targets write their input to files the game then reads), a
// log sink that swallows the lines (they are still formatted; LB_FUZZ_LOG=1 lets them through
// to stderr, to read while repeating a finding), and the splitting of one input into several
// files.
#pragma once

#include "platform/Log.h"

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace lbfuzz {

class QuietLog final : public lb::LogSink {
public:
  QuietLog() : on(std::getenv("LB_FUZZ_LOG") == nullptr) {
    if (on) lb::Log::AddSink(this);
  }
  ~QuietLog() override {
    if (on) lb::Log::RemoveSink(this);
  }
  void Write(lb::LogLevel, std::string_view text) override { bytes += text.size(); }
  const bool on;
  std::size_t bytes = 0;
};

/// One scratch folder per process, removed at exit.
inline const std::filesystem::path& Scratch() {
  static const std::filesystem::path path = [] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path();
    std::string pattern = (base / "lb-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    static std::filesystem::path made = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return made;
  }();
  return path;
}

inline void WriteFile(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), std::streamsize(text.size()));
}

/// The input cut at NUL bytes (which no JSON text or script line holds), at most `most` parts;
/// the last part keeps any further NULs.
inline std::vector<std::string_view> SplitParts(const uint8_t* data, std::size_t size, std::size_t most) {
  std::vector<std::string_view> parts;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (parts.size() + 1 < most) {
    const std::size_t cut = rest.find('\0');
    if (cut == std::string_view::npos) break;
    parts.push_back(rest.substr(0, cut));
    rest.remove_prefix(cut + 1);
  }
  parts.push_back(rest);
  return parts;
}

/// Stops the run as a finding when an invariant of the code under test does not hold.
#define LB_FUZZ_CHECK(cond)                                                               \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

}  // namespace lbfuzz
