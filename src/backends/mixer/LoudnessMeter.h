// EBU R128 loudness of a song as it is fed (libebur128): the integrated loudness so far, and
// the K-weighted power of every 100 ms block so that any stretch (a bar) can be measured later.
// Mono input is counted as dual mono, so a centred mix reads as its stereo original does.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace lb {

class LoudnessMeter {
public:
  explicit LoudnessMeter(int rate);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  void Feed(const float* mono, std::size_t frames);
  /// Integrated loudness in LUFS of what was fed; -70 for silence or nothing.
  double Integrated() const;
  /// Loudness in LUFS of the stretch [from, to) seconds, from its whole blocks; -70 when silent.
  double Stretch(double from, double to) const;

  static constexpr double kBlockSeconds = 0.1;
  static constexpr double kSilence = -70.0;

private:
  struct Handle;  // libebur128's state (its type cannot be declared ahead)
  std::unique_ptr<Handle> handle;
  std::size_t blockFrames;
  std::size_t inBlock = 0;
  std::vector<double> blockPower;  // mean K-weighted power of each whole block
};

}  // namespace lb
