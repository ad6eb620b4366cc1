// Records the mixer's output as a 32-bit float stereo WAV at the output rate (RF64 once it
// passes 4 GiB). The audio thread only copies frames into a ring; the file is written by
// whoever services the mixer (the streamer thread, or the main thread when headless) and
// finished by Close().
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "backends/mixer/SpscRing.h"

struct sf_private_tag;

namespace lb {

class Recorder {
public:
  /// Frames the ring holds between two drains (about 2.7 s).
  static constexpr std::size_t kRingFrames = 1 << 17;

  /// A recorder writing to `path`; null (logged) when the file cannot be created.
  static std::unique_ptr<Recorder> Open(const std::filesystem::path& path);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  /// Audio thread: queues `frames` stereo frames. Frames that do not fit are counted as lost.
  void Push(const float* samples, std::size_t frames);
  /// Writer side: moves the queued frames to the file.
  void Drain();
  /// Writes what is queued and closes the file, making it valid. Safe to call twice.
  void Close();

private:
  Recorder(std::filesystem::path path, sf_private_tag* file);
  std::filesystem::path path;
  sf_private_tag* file;
  SpscRing<float> ring;
  std::vector<float> chunk;
  std::atomic<std::uint64_t> lostFrames{0};
  std::uint64_t reportedLost = 0;
  bool writeFailed = false;
};

}  // namespace lb
