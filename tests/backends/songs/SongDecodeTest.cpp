// The FFmpeg song decoder: each format we promise decodes to the samples it was made from, with
// its tags; every kind of bad file is refused with one log line and no crash.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "SongFixtures.h"
#include "backends/ffmpeg/FfmpegSongDecoder.h"
#include "platform/SongFile.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace lb::test {
namespace {

// Read counts in frames while the vectors count in samples, hence the factor of Channels() on both
// the buffer and the copied range. A return of 0 ends the loop, after a failure as well as at the
// end, so callers look at Error() to tell which it was.
std::vector<float> ReadAll(SongStream& stream) {
  std::vector<float> all, chunk(4096 * std::size_t(stream.Channels()));
  while (std::size_t got = stream.Read(chunk.data(), 4096))
    all.insert(all.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(got) * stream.Channels());
  return all;
}

// Steps through interleaved samples from the channel's own offset. With no samples it returns 0
// instead of dividing by zero.
double Rms(const std::vector<float>& s, int channels, int channel) {
  double sum = 0.0;
  std::size_t n = 0;
  for (std::size_t i = std::size_t(channel); i < s.size(); i += std::size_t(channels)) sum += double(s[i]) * s[i], ++n;
  return n ? std::sqrt(sum / double(n)) : 0.0;
}

struct FormatCase {
  const char* ext;
  int rate;
};

class SongFormats : public ::testing::TestWithParam<FormatCase> {};

// Lossy formats may pad the ends and leave faint noise, so lengths and levels are compared with a
// tolerance and the silent right channel is only required to stay below 0.01.
TEST_P(SongFormats, DecodesTagsLengthAndBothChannels) {
  TempDir dir;
  const FormatCase c = GetParam();
  const auto path = dir / (std::string("tone") + c.ext);
  // Left 0.5 amplitude, right silent: the stereo read keeps them apart, the mono read halves it.
  std::vector<float> samples = StereoTones(440.0, 660.0, 0.5f, c.rate, 3.0);
  // In interleaved stereo the odd indexes are the right channel.
  for (std::size_t i = 1; i < samples.size(); i += 2) samples[i] = 0.0f;
  ASSERT_TRUE(EncodeSong(path, samples, c.rate, 2, {"Night Drive", "The Lanes"}));

  FfmpegSongDecoder decoder;
  std::string error;
  auto stereo = decoder.Open(path, SongFormat{}, error);
  ASSERT_TRUE(stereo) << error;
  EXPECT_EQ(stereo->Info().title, "Night Drive");
  EXPECT_EQ(stereo->Info().artist, "The Lanes");
  EXPECT_NEAR(stereo->Info().duration, 3.0, 0.1);
  EXPECT_EQ(stereo->Info().sourceRate, c.rate);
  EXPECT_EQ(stereo->Info().sourceChannels, 2);
  EXPECT_EQ(stereo->SampleRate(), kSongRate);
  const std::vector<float> both = ReadAll(*stereo);
  EXPECT_TRUE(stereo->Error().empty()) << stereo->Error();
  EXPECT_NEAR(double(both.size()) / 2 / kSongRate, 3.0, 0.08);
  // The RMS of a sine is its amplitude over the square root of 2, so 0.5 gives about 0.354. The
  // mono mix of 0.5 and 0 has amplitude 0.25, about 0.177.
  EXPECT_NEAR(Rms(both, 2, 0), 0.5 / std::sqrt(2.0), 0.03);
  EXPECT_LT(Rms(both, 2, 1), 0.01);

  auto mono = decoder.Open(path, SongFormat{22050, 1}, error);
  ASSERT_TRUE(mono) << error;
  const std::vector<float> one = ReadAll(*mono);
  EXPECT_NEAR(double(one.size()) / 22050, 3.0, 0.08);
  EXPECT_NEAR(Rms(one, 1, 0), 0.25 / std::sqrt(2.0), 0.02);
  // In mono a frame is one sample, so the two counts can be compared directly.
  EXPECT_EQ(mono->FramesRead(), one.size());
}

// The test name skips the dot of the extension, because GoogleTest names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, SongFormats,
                         ::testing::Values(FormatCase{".mp3", 44100}, FormatCase{".ogg", 44100},
                                           FormatCase{".opus", 48000}, FormatCase{".flac", 48000},
                                           FormatCase{".wav", 44100}, FormatCase{".m4a", 44100}),
                         [](const auto& test) { return std::string(test.param.ext + 1); });

// No tags are passed to EncodeSong. The title is then the file name without its extension, track
// number included, and the artist stays empty.
TEST(SongTags, TitleFallsBackToTheFileName) {
  TempDir dir;
  const auto path = dir / "01 Sunrise Run.flac";
  ASSERT_TRUE(EncodeSong(path, StereoTones(440, 440, 0.3f, 44100, 1.0), 44100, 2));
  FfmpegSongDecoder decoder;
  std::string error;
  auto song = decoder.Open(path, SongFormat{}, error);
  ASSERT_TRUE(song) << error;
  EXPECT_EQ(song->Info().title, "01 Sunrise Run");
  EXPECT_EQ(song->Info().artist, "");
}

// How a bad file is made, and where it must be refused.
struct BadCase {
  // Serves as both test name and file name, so it must be unique and keep to letters, digits and
  // underscores.
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*make)(const std::filesystem::path&);
  const char* says;
};

std::vector<std::uint8_t> Bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}
void Put(const std::filesystem::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
/// An 8-second FLAC, its bytes then changed by `edit`.
template <class Edit>
void EditedFlac(const std::filesystem::path& p, Edit edit) {
  EncodeSong(p, StereoTones(300, 500, 0.4f, 44100, 8.0), 44100, 2);
  // The whole file is in memory before Put truncates and rewrites the same path.
  auto b = Bytes(p);
  edit(b);
  Put(p, b);
}

const BadCase kBadFiles[] = {
    {"text", [](const auto& p) { std::ofstream(p) << "these are the lyrics, not the song\n"; }, "not an audio file"},
    {"empty", [](const auto& p) { std::ofstream{p}; }, "empty"},
    {"cut_in_header", [](const auto& p) { EditedFlac(p, [](auto& b) { b.resize(30); }); }, "cannot play"},
    {"cut_in_half", [](const auto& p) { EditedFlac(p, [](auto& b) { b.resize(b.size() / 2); }); }, "cut short"},
    {"garbage_from_the_middle",
     [](const auto& p) {
       EditedFlac(p, [](auto& b) {
         // The bytes are computed from their index, so the damage is the same on every run.
         // Starting a third of the way in leaves the header and the first part of the audio
         // intact.
         for (std::size_t i = b.size() / 3; i < b.size(); ++i) b[i] = std::uint8_t((i * 2654435761u) >> 13);
       });
     },
     "cannot play"},
    {"three_hours",
     [](const auto& p) {
       // Three hours of silence at 8 kHz: a sparse file, so it costs no disk.
       const std::uint32_t bytes = 8000u * 2 * 3 * 3600;
       // The header announces 172,800,000 bytes: 16,000 a second for 10,800 seconds. The file is
       // then extended to that size plus the 44-byte header, so it is refused for its length and
       // not for being cut short.
       WriteWavHeader(p, 8000, 1, bytes, 0);
       std::filesystem::resize_file(p, 44u + bytes);
     },
     "two hours"},
    {"rate_4k", [](const auto& p) { WriteWavHeader(p, 4000, 1, 8000, 8000); }, "4000 Hz"},
    {"rate_500k", [](const auto& p) { WriteWavHeader(p, 500000, 1, 8000, 8000); }, "500000 Hz"},
    {"twelve_channels", [](const auto& p) { WriteWavHeader(p, 44100, 12, 24000, 24000); }, "12 channels"},
    {"missing", [](const auto&) {}, "not a file"},
};

class BadSongFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadSongFiles, AreRefusedWithOneLine) {
  TempDir dir;
  // Each file is named .flac, even those holding text or WAV data, so the expected reasons must
  // come from the content and not from the extension.
  const auto path = dir / (std::string(GetParam().name) + ".flac");
  GetParam().make(path);
  // Capture starts after the file is made, so lines logged while making it are not counted.
  LogCapture log;
  FfmpegSongDecoder decoder;
  std::string error;
  auto song = decoder.Open(path, SongFormat{}, error);
  // Some damage shows only once the audio is decoded. When Open succeeds, the stream is read to
  // its end and its own error takes the place of the empty one.
  if (song) {
    ReadAll(*song);
    error = song->Error();
  }
  EXPECT_FALSE(error.empty());
  // ASSERT, because the checks below index lines[0].
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("cannot play this file"), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[0].find(GetParam().says), std::string::npos) << log.lines[0];
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadSongFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SongSamples, NotANumberInAFloatFileComesOutAsSilence) {
  TempDir dir;
  const auto path = dir / "float.wav";
  // A 32-bit float WAV (format 3) at 44.1 kHz mono: a quiet ramp with NaN and infinities in it.
  std::vector<float> samples(44100);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 100) / 1000.0f;
  samples[10] = std::nanf("");
  samples[20] = INFINITY;
  samples[30] = -INFINITY;
  std::ofstream f(path, std::ios::binary);
  // Writes the value's bytes as they lie in memory, which matches WAV's little-endian order only
  // on a little-endian machine.
  const auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + 4 * 44100);
  f.write("WAVEfmt ", 8);
  // The fmt chunk: 16 bytes long, format 3, one channel, the rate, 176,400 bytes a second, 4 bytes
  // per frame, 32 bits per sample. The comma operator keeps the writes in this order.
  u32(16), u16(3), u16(1), u32(44100), u32(4 * 44100), u16(4), u16(32);
  f.write("data", 4);
  u32(4 * 44100);
  f.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(4 * samples.size()));
  // Flushes the buffered samples, so that the decoder finds the complete file.
  f.close();
  FfmpegSongDecoder decoder;
  std::string error;
  // With zeros for rate and channels the output has as many samples as the source, which lets the
  // checks below compare by index.
  auto song = decoder.Open(path, SongFormat{0, 0}, error);
  ASSERT_TRUE(song) << error;
  const std::vector<float> out = ReadAll(*song);
  ASSERT_EQ(out.size(), samples.size());
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(std::isfinite(out[i])) << i;
  EXPECT_EQ(out[10], 0.0f);
  EXPECT_EQ(out[20], 0.0f);
  // The neighbour of a replaced sample must come through exactly, so the repair may not spread
  // beyond the bad value.
  EXPECT_EQ(out[11], samples[11]);
}

TEST(SongMemory, OpensTheSameBytesAsTheFile) {
  TempDir dir;
  const auto path = dir / "song.ogg";
  ASSERT_TRUE(EncodeSong(path, StereoTones(440, 550, 0.3f, 44100, 2.0), 44100, 2, {"Buffered", ""}));
  std::string error;
  // The byte vector is a temporary that is gone after this statement, yet the song is read later,
  // so the stream has to keep the data itself. The title must come from the tag, not from the name
  // passed here.
  auto song = FfmpegSongDecoder::OpenMemory(Bytes(path), "song.ogg", SongFormat{}, error);
  ASSERT_TRUE(song) << error;
  EXPECT_EQ(song->Info().title, "Buffered");
  EXPECT_NEAR(double(ReadAll(*song).size()) / 2 / kSongRate, 2.0, 0.05);
}

}  // namespace
}  // namespace lb::test
