// Reads an audio file (libsndfile: OGG Vorbis, WAV, FLAC, ...) and hands out its samples at
// the output rate, resampled with libsamplerate when the file's rate differs. An imported song
// is read through the installed song decoder instead, which hands it out at the output rate. Work is done in
// fixed-size chunks whatever the caller asks for, so a clip decoded whole and the same clip
// streamed piece by piece give identical samples. Not thread-safe; one reader at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/SongFile.h"

struct sf_private_tag;
struct SRC_STATE_tag;

namespace lb {

struct ClipFormat {
  std::int64_t sourceFrames = 0;
  int sourceRate = 0;
  int sourceChannels = 0;
  int channels = 0;               ///< channels handed out: 1, or 2 (the first two of the file)
  std::int64_t outputFrames = 0;  ///< length at the output rate (a cap when not lengthKnown)
  /// False when the file's header gave no believable length (a truncated or damaged stream):
  /// the clip then lasts as long as the decoder hands out frames.
  bool lengthKnown = true;
};

class ClipDecoder {
public:
  /// A decoder at the start of `path`; null with one log line when it is not readable audio.
  static std::unique_ptr<ClipDecoder> Open(const std::filesystem::path& path);
  /// A decoder of an imported song through CurrentSongDecoder(), its samples scaled by `gain`,
  /// lasting `seconds` when given (else the length the file states); null when there is no
  /// decoder or the song cannot be played (the song decoder logs why).
  static std::unique_ptr<ClipDecoder> OpenSong(const std::filesystem::path& path, float gain, double seconds = 0.0);
  /// Process-wide: every clip of known length hands out silence of that length instead of its
  /// samples (a run check needs the clips' lengths, which shape song time, and none of their sound).
  static void SetDecodingSilenced(bool silenced);
  static bool DecodingSilenced();
  ~ClipDecoder();
  ClipDecoder(const ClipDecoder&) = delete;
  ClipDecoder& operator=(const ClipDecoder&) = delete;

  const ClipFormat& Format() const { return format; }
  /// Writes up to `frames` output frames (interleaved, Format().channels wide) and returns how
  /// many. At the end of the clip it stops, or with `wrap` starts over from the beginning.
  std::size_t Read(float* out, std::size_t frames, bool wrap);
  /// Moves to an output frame (clamped into the clip).
  void Seek(std::int64_t outputFrame);
  /// True once the clip cannot give anything more: it ended without wrap, or a pass from its
  /// start yielded no frames at all (logged once).
  bool Finished() const { return finished; }
  /// True once a read or resampling error made part of the output silent.
  bool Failed() const { return failedOnce; }
  /// Frames of the current pass that came from the file rather than padding.
  std::int64_t PassDecoded() const { return passDecoded; }

private:
  ClipDecoder(std::filesystem::path path, sf_private_tag* file, ClipFormat format);
  bool Rewind(std::int64_t sourceFrame);
  /// An imported song cannot seek: it is opened again and read up to `sourceFrame`.
  bool RewindSong(std::int64_t sourceFrame);
  /// At the end of a pass: starts the next one (with `wrap`) or finishes the clip; false when
  /// the clip is finished.
  bool EndPass(bool wrap);
  void DecodeChunk();
  /// Reads the next chunk into `dest` (`channels` wide); sourceBuffer unless given.
  std::size_t ReadSource(float* dest = nullptr);

  std::filesystem::path path;
  sf_private_tag* file = nullptr;
  SRC_STATE_tag* resampler = nullptr;
  std::unique_ptr<SongStream> song;  // an imported song, in place of `file`
  float gain = 1.0f;
  bool songSource = false;
  ClipFormat format;
  double ratio = 1.0;
  std::vector<float> fileBuffer;                   // one chunk as the file stores it
  std::vector<float> sourceBuffer;                 // the same chunk narrowed to `channels`
  std::vector<float> pending;                      // output of the latest chunk not yet handed out
  std::size_t sourceUsed = 0, sourceLength = 0;    // frames of sourceBuffer
  std::size_t pendingUsed = 0, pendingLength = 0;  // frames of pending
  std::int64_t passFrames = 0;                     // output frames handed out since the clip's start
  std::int64_t passDecoded = 0;                    // of those, frames that came from the file (not padding)
  bool sourceDone = false;                         // the file has nothing more for this pass
  bool failedOnce = false;
  bool finished = false;
  bool passFromStart = true;  // this pass began at the clip's first frame
};

}  // namespace lb
