// Helpers for the song tests: songs encoded at test time by libav (MP3, Ogg Vorbis, Opus, FLAC,
// WAV, AAC in M4A) from samples made here, WAV headers written by hand for the files FFmpeg's
// encoders will not make (a rate of 4 kHz, twelve channels, a length of three hours), and
// synthetic music: click tracks with a known tempo, meter and loudness.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lb::test {

struct SongTags {
  std::string title;
  std::string artist;
};

/// Encodes interleaved float `samples` at `rate` with `channels` into `path`, the format from its
/// extension (.mp3 .ogg .opus .flac .wav .m4a); false (with a reason on stderr) when it cannot.
bool EncodeSong(const std::filesystem::path& path, const std::vector<float>& samples, int rate, int channels,
                const SongTags& tags = {});

/// A 16-bit PCM WAV header for `dataBytes` of audio, then `bodyBytes` of actual samples (0..).
void WriteWavHeader(const std::filesystem::path& path, int rate, int channels, std::uint32_t dataBytes,
                    std::uint32_t bodyBytes);

/// A stereo test signal: a sine of `left` Hz on the left and of `right` Hz on the right.
std::vector<float> StereoTones(double left, double right, float amplitude, int rate, double seconds);

/// Mono clicks on a beat grid: beat k at `beatTimes[k]`; a bar start (every `meter` beats from
/// the first) also gets a low thump and a chord change, so it stands out as a drummer's would.
std::vector<float> ClickTrack(const std::vector<double>& beatTimes, int meter, int rate, double seconds,
                              float level = 0.5f);
/// Beat times at a tempo moving linearly from `startBpm` to `endBpm` over `seconds`.
std::vector<double> BeatGrid(double startBpm, double endBpm, double seconds, double offset = 0.0);
/// The share of `truth` beats (after 5 s) matched within 70 ms by `found`, as an F-measure.
double BeatF(const std::vector<double>& found, const std::vector<double>& truth);

}  // namespace lb::test
