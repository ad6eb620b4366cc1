// The song identity: our SHA-256 against the standard's vectors, the fixed rule on a file whose
// bytes we know, and the same hash for the same audio under other tags, names and containers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "SongFixtures.h"
#include "backends/ffmpeg/FfmpegSongDecoder.h"
#include "platform/Sha256.h"
#include "platform/SongFile.h"
#include "support/TempDir.h"

namespace lb::test {
namespace {

// Checks the hash class by itself first, then uses it through Hex to work out what SongIdentity
// should return for a file with known samples. The later tests compare identities with each other
// instead: equal for equal audio, different after one changed sample, and empty with an error for
// a file that is not audio.
std::string Hex(const std::string& text) {
  Sha256 h;
  h.Update(text.data(), text.size());
  return h.FinishHex();
}

TEST(Sha256, MatchesTheStandardsVectors) {
  EXPECT_EQ(Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A block of 1000 bytes is no multiple of SHA-256's 64, so partial blocks must carry over
  // between updates.
  Sha256 million;
  const std::string block(1000, 'a');
  for (int i = 0; i < 1000; ++i) million.Update(block.data(), block.size());
  EXPECT_EQ(million.FinishHex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(SongIdentity, IsTheHashOfTheFirst30SecondsAs16BitMono) {
  // A mono 16-bit WAV at 44.1 kHz is already in the identity's form: its hash is that of its bytes.
  TempDir dir;
  const auto path = dir / "plain.wav";
  // One second more than the identity covers, so the cut at 30 s is tested too.
  const int frames = 31 * 44100;
  // The header announces all the samples but writes none; they are appended below.
  WriteWavHeader(path, 44100, 1, std::uint32_t(frames * 2), 0);
  std::string bytes;
  for (int i = 0; i < frames; ++i) {
    // Values stay within 12300 either way, inside 16 bits. The unsigned type makes the shift below
    // give the plain high byte.
    const auto v = std::uint16_t(std::int16_t(std::lround(12000 * std::sin(i * 0.05) + (i % 7) * 100 - 300)));
    bytes += char(v & 0xff);
    bytes += char(v >> 8);
  }
  std::ofstream(path, std::ios::binary | std::ios::app).write(bytes.data(), std::streamsize(bytes.size()));
  FfmpegSongDecoder decoder;
  std::string error;
  EXPECT_EQ(SongIdentity(decoder, path, error), Hex(bytes.substr(0, 30u * 44100 * 2))) << error;
}

TEST(SongIdentity, StaysWithTheAudioNotTheFile) {
  TempDir dir;
  for (int rate : {44100, 48000}) {
    const std::vector<float> audio = StereoTones(220.0, 330.0, 0.4f, rate, 33.0);
    std::vector<float> other = audio;
    // Samples are interleaved, so index 1000 is the left channel about 11 ms in, well inside the
    // hashed part.
    other[1000] += 0.25f;
    const auto prefix = std::to_string(rate);
    ASSERT_TRUE(EncodeSong(dir / (prefix + "a.flac"), audio, rate, 2, {"Song", "Band"}));
    ASSERT_TRUE(EncodeSong(dir / (prefix + "renamed, retagged.flac"), audio, rate, 2, {"Other Title", "Other Band"}));
    // FLAC and 16-bit WAV are both lossless, so they decode to the same samples.
    ASSERT_TRUE(EncodeSong(dir / (prefix + "as.wav"), audio, rate, 2));
    // Carries the same tags as the first file, so only the audio can make its identity differ.
    ASSERT_TRUE(EncodeSong(dir / (prefix + "changed.flac"), other, rate, 2, {"Song", "Band"}));
    FfmpegSongDecoder decoder;
    std::string error;
    const std::string id = SongIdentity(decoder, dir / (prefix + "a.flac"), error);
    // Stops here on failure: an empty id would equal the empty result of another failed call.
    ASSERT_EQ(id.size(), 64u) << error;
    EXPECT_EQ(SongIdentity(decoder, dir / (prefix + "renamed, retagged.flac"), error), id);
    EXPECT_EQ(SongIdentity(decoder, dir / (prefix + "as.wav"), error), id);
    EXPECT_NE(SongIdentity(decoder, dir / (prefix + "changed.flac"), error), id);
  }
}

TEST(SongIdentity, HashesAllOfAShortSongAndRefusesABadOne) {
  TempDir dir;
  // Two seconds is far below the 30 s limit, so the song ends before the cut.
  ASSERT_TRUE(EncodeSong(dir / "short.flac", StereoTones(220, 330, 0.4f, 44100, 2.0), 44100, 2));
  std::ofstream(dir / "bad.mp3") << "not audio";
  FfmpegSongDecoder decoder;
  std::string error;
  EXPECT_EQ(SongIdentity(decoder, dir / "short.flac", error).size(), 64u);
  EXPECT_TRUE(SongIdentity(decoder, dir / "bad.mp3", error).empty());
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace lb::test
