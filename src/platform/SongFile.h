// The player's own songs as the game reads them: a decoder backend opens a file (MP3, Ogg
// Vorbis, Opus, FLAC, WAV, AAC/M4A, ...) and hands out its tags and its audio as float samples;
// a file we will not play is refused with one line saying why. The song's identity (a hash of
// its first 30 s by a rule of our own) keeps its cache and best score across renames and tag edits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace lb {

/// The rate songs are handed to the mixer and the analysis at, unless a caller asks otherwise.
inline constexpr int kSongRate = 44100;
/// Limits of a file we play; anything outside them is refused.
inline constexpr double kSongMaxSeconds = 2.0 * 3600.0;
inline constexpr int kSongMinSourceRate = 8000;
inline constexpr int kSongMaxSourceRate = 384000;
inline constexpr int kSongMaxSourceChannels = 8;
/// The identity hashes this much of the song's start (or all of a shorter song).
inline constexpr double kSongIdentitySeconds = 30.0;

/// What the file says about itself.
struct SongInfo {
  std::string title;       ///< from the tags, else the file name without its extension
  std::string artist;      ///< from the tags; empty when they name none
  double duration = 0.0;   ///< seconds, from the container or the stream; 0 when unknown
  int sourceRate = 0;      ///< sample rate of the file
  int sourceChannels = 0;  ///< channels of the file
  std::string codec;       ///< decoder name ("mp3float", "flac", "vorbis", ...), for the log
};

/// The samples a stream hands out. `sampleRate` 0 keeps the file's own rate; `channels` 0 keeps
/// the file's own channels, 1 is mono (the plain mean of the file's channels), 2 stereo (a mono
/// file on both sides, more channels mixed down by FFmpeg's standard matrix).
struct SongFormat {
  int sampleRate = kSongRate;
  int channels = 2;
};

/// One open song, read once from its start. Not thread-safe: one thread reads it.
class SongStream {
public:
  virtual ~SongStream() = default;
  virtual const SongInfo& Info() const = 0;
  /// Rate and channels of what Read hands out (the format asked for, 0s resolved).
  virtual int SampleRate() const = 0;
  virtual int Channels() const = 0;
  /// Writes up to `frames` frames, interleaved, to `out`; returns how many, 0 only at the end of
  /// the song or after an error. Samples are in [-1, 1] as the file has them (not clipped).
  virtual std::size_t Read(float* out, std::size_t frames) = 0;
  /// Empty while all is well; after Read returned 0, non-empty when the song did not end as it
  /// should: decoding stopped in the middle, the data ends well before the stated length, or it
  /// runs past two hours. Said once in the log.
  virtual const std::string& Error() const = 0;
  /// Frames handed out so far (at SampleRate()).
  virtual std::uint64_t FramesRead() const = 0;
};

/// Opens songs. The game reaches it through the backend the app installs.
class SongDecoder {
public:
  virtual ~SongDecoder() = default;
  /// A stream of `path` in `format`, or nullptr with `error` set to one line (also logged):
  /// the file is missing or empty, not audio, cut short before its first audio, longer than two
  /// hours, below 8 kHz or above 384 kHz, or has more than 8 channels.
  virtual std::unique_ptr<SongStream> Open(const std::filesystem::path& path, SongFormat format,
                                           std::string& error) = 0;
};

namespace detail {
inline SongDecoder* songDecoder = nullptr;
}
/// Installs the decoder the game opens imported songs with (not owned); nullptr: none.
inline void SetSongDecoder(SongDecoder* decoder) { detail::songDecoder = decoder; }
inline SongDecoder* CurrentSongDecoder() { return detail::songDecoder; }

/// The song's identity: 64 lower-case hex digits, the SHA-256 of its first 30 s taken at the
/// file's own rate, mixed to mono as the mean of its channels, brought to 44.1 kHz by our own
/// fixed resampler (linear interpolation in double), times 32768 and rounded to 16-bit little-endian
/// (round half away from zero, clipped). `stream` must be open in the file's own format
/// ({0, 0}). Empty, with `error` set, when the song cannot be read that far.
std::string SongIdentity(SongStream& stream, std::string& error);
/// Opens `path` with `decoder` in the file's own format and hashes it as above.
std::string SongIdentity(SongDecoder& decoder, const std::filesystem::path& path, std::string& error);

}  // namespace lb
