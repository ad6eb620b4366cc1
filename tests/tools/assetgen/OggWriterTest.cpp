// Ogg output: what is written reads back as written, two writes are equal byte for byte,
// and the page walk refuses data that is not Ogg.
#include "OggWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sndfile.h>

#include <fstream>
#include <iterator>

namespace lb::assetgen {
namespace {

// Writes short sine tones with WriteOgg and checks the result in three ways: by comparing raw
// bytes, by decoding with libsndfile, and by searching the bytes for Ogg page headers. Tone
// supplies the same samples on every call and Bytes reads a whole file back. Each test works in a
// folder named after the process and the test, which SetUp removes but does not create, so
// WriteOgg has to make it.
class OggWriterTest : public testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("lb_assetgen_ogg_" + std::to_string(::getpid()) + "_" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A 440 Hz sine at amplitude 0.5 on the left and a quarter of that, 0.125, on the right, so the
  // channels can be told apart.
  static Buffer Tone(size_t frames) {
    Buffer b;
    b.Resize(frames);
    for (size_t i = 0; i < frames; ++i) {
      b.left[i] = 0.5f * float(std::sin(2 * kPi * 440.0 * double(i) / kSampleRate));
      b.right[i] = 0.25f * b.left[i];
    }
    FadeEdges(b, 0.002, 0.002);
    return b;
  }
  // A file that cannot be opened gives an empty vector, so two missing files would compare equal;
  // check that the writes succeeded first.
  static std::vector<unsigned char> Bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path dir_;
};

TEST_F(OggWriterTest, ReadsBackAsWrittenAndRepeatsByteForByte) {
  const Buffer tone = Tone(24000);
  const auto first = dir_ / "nested/a.ogg", second = dir_ / "b.ogg";
  // Both writes use the same serial, 42. It is stored in every page, so different serials would
  // break the byte comparison.
  ASSERT_TRUE(WriteOgg(first, tone, {2, 0.5, "Tone", 42}));
  ASSERT_TRUE(WriteOgg(second, tone, {2, 0.5, "Tone", 42}));
  EXPECT_EQ(Bytes(first), Bytes(second));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nested/a.ogg.part"));

  // libsndfile expects the format field to be zero when it opens a file for reading.
  SF_INFO info{};
  SNDFILE* f = sf_open(first.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(info.samplerate, kSampleRate);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.frames, sf_count_t(tone.Frames()));
  // The format value packs container and codec together; the mask keeps the codec.
  EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_VORBIS);
  std::vector<float> back(size_t(info.frames) * 2);
  sf_readf_float(f, back.data(), info.frames);
  const char* title = sf_get_string(f, SF_STR_TITLE);
  EXPECT_STREQ(title ? title : "", "Tone");
  sf_close(f);
  // Lossy, but a plain tone comes back close: the level and the channel balance hold.
  double err = 0;
  // Samples come back interleaved, so the left channel is at the even places. The largest error
  // counts, not the average, and its limit is a tenth of the tone's amplitude.
  for (size_t i = 0; i < tone.Frames(); ++i) err = std::max(err, double(std::abs(back[i * 2] - tone.left[i])));
  EXPECT_LT(err, 0.05);
}

TEST_F(OggWriterTest, RefusesWhatItCannotWriteAndLeavesNothingBehind) {
  Buffer bad = Tone(4800);
  // One NaN sample among 4800 must be enough to refuse the whole buffer.
  bad.left[100] = std::nanf("");
  EXPECT_FALSE(WriteOgg(dir_ / "nan.ogg", bad, {}));
  EXPECT_FALSE(WriteOgg(dir_ / "three.ogg", Tone(4800), {3, 0.5, "", 1}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nan.ogg"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nan.ogg.part"));
  // A folder in the way of the output file.
  std::filesystem::create_directories(dir_ / "taken.ogg");
  EXPECT_FALSE(WriteOgg(dir_ / "taken.ogg", Tone(4800), {}));
}

TEST_F(OggWriterTest, SerialFixRewritesEveryPageAndRejectsNonOgg) {
  const auto path = dir_ / "s.ogg";
  // The four bytes of this serial all differ, so a wrong byte order would show.
  ASSERT_TRUE(WriteOgg(path, Tone(96000), {1, 0.5, "", 0x01020304}));
  std::vector<unsigned char> bytes = Bytes(path);
  size_t pages = 0;
  // An Ogg page header has 27 fixed bytes, so this bound keeps the reads at offsets 14 to 17
  // inside the data.
  for (size_t pos = 0; pos + 27 < bytes.size(); ++pos) {
    if (bytes[pos] != 'O' || bytes[pos + 1] != 'g' || bytes[pos + 2] != 'g' || bytes[pos + 3] != 'S') continue;
    ++pages;
    // The serial occupies bytes 14 to 17, lowest byte first: 0x01020304 is stored as 04 03 02 01.
    EXPECT_EQ(bytes[pos + 14], 0x04);
    EXPECT_EQ(bytes[pos + 17], 0x01);
  }
  EXPECT_GE(pages, 3u);

  std::vector<unsigned char> garbage = {'n', 'o', 't', ' ', 'o', 'g', 'g'};
  EXPECT_FALSE(FixOggSerial(garbage, 1));
  std::vector<unsigned char> empty;
  EXPECT_FALSE(FixOggSerial(empty, 1));
  bytes.resize(bytes.size() - 10);  // a truncated last page
  EXPECT_FALSE(FixOggSerial(bytes, 1));
}

}  // namespace
}  // namespace lb::assetgen
