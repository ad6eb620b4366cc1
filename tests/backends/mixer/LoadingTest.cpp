// Loading clips: resource lookup under the roots with each extension, refused and missing
// paths, files that are not audio, and what a clip reports about itself.
#include <gtest/gtest.h>

#include <fstream>

#include "AudioFixtures.h"

namespace lb::test {
namespace {

// The fixture gives a mixer two resource roots, "first" and "second", inside one temporary folder.
// Tests write real sound files below that folder, load them by resource name or full path, and
// check the clip that comes back. Failed loads are checked twice, by the empty result and by
// counting captured log lines.
class LoadingTest : public ::testing::Test {
protected:
  LoadingTest() : mixer({dir / "first", dir / "second"}) {}
  // Must stay declared before the mixer: the constructor builds the roots from it, and it has to
  // outlive the mixer.
  TempDir dir;
  HeadlessMixer mixer;
};

struct ResourceCase {
  const char* file;  // written under dir
  FileKind kind;
  const char* resource;
};

// Takes only the parameter interface, because TestWithParam would bring in a second
// ::testing::Test base.
class ResourceLookupTest : public LoadingTest, public ::testing::WithParamInterface<ResourceCase> {};

TEST_P(ResourceLookupTest, FindsTheFileUnderAnyRootWithAnyExtension) {
  WriteClip(dir / GetParam().file, GetParam().kind, 22050, 1, Sine(440, 0.5f, 22050, 22050));
  auto clip = mixer->LoadResource(GetParam().resource);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Name(), "ButtonClick");
  EXPECT_NEAR(clip->Length(), 1.0, 1e-9);
  EXPECT_EQ(clip->SourceRate(), 22050);
  EXPECT_EQ(clip->Channels(), 1);
  EXPECT_FALSE(clip->IsStreamed());
}

// The files under "second" are found only if lookup goes on after "first" has no match.
INSTANTIATE_TEST_SUITE_P(
    Loading, ResourceLookupTest,
    ::testing::Values(ResourceCase{"first/Music/Sfx/ButtonClick.ogg", FileKind::Ogg, "Music/Sfx/ButtonClick"},
                      ResourceCase{"second/Music/Sfx/ButtonClick.wav", FileKind::Wav16, "Music/Sfx/ButtonClick"},
                      ResourceCase{"first/Music/Sfx/ButtonClick.flac", FileKind::Flac, "Music/Sfx/ButtonClick"},
                      ResourceCase{"second/ButtonClick.wav", FileKind::Wav16, "./ButtonClick"}),
    [](const auto& test) { return "Case" + std::to_string(test.index); });

TEST_F(LoadingTest, MissingAndEscapingPathsGiveNoClip) {
  // Lies one level above both roots, so "../secret" names a file that exists and only the path
  // rule can refuse it.
  WriteClip(dir / "secret.wav", FileKind::Wav16, 48000, 1, Constant(0.1f, 100));
  WriteClip(dir / "first/Music/ok.wav", FileKind::Wav16, 48000, 1, Constant(0.1f, 100));
  LogCapture log;
  for (const char* path :
       {"Music/Nothing", "", "../secret", "Music/../../secret", "/tmp/secret", "Music/../../../first/Music/ok"}) {
    EXPECT_FALSE(mixer->LoadResource(path)) << path;
  }
  EXPECT_EQ(log.lines.size(), 6u);
  // ".." that stays inside is still refused: a resource path never climbs.
  EXPECT_FALSE(mixer->LoadResource("Music/../Music/ok"));
  // Shows that the file is there, so the refusal above came from the "..".
  EXPECT_TRUE(mixer->LoadResource("Music/ok"));
}

TEST_F(LoadingTest, FileThatIsNotAudioLogsAndGivesNoClip) {
  std::filesystem::create_directories(dir / "first/Music");
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // load.
  std::ofstream(dir / "first/Music/Fake.ogg") << "this is not a sound";
  std::ofstream(dir / "first/Music/Empty.wav");
  LogCapture log;
  EXPECT_FALSE(mixer->LoadResource("Music/Fake"));
  EXPECT_FALSE(mixer->LoadResource("Music/Empty"));
  EXPECT_FALSE(mixer->LoadFile(dir / "nowhere.wav"));
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_NE(log.lines[0].find("Fake.ogg"), std::string::npos) << log.lines[0];
  // A channel given nothing stays silent and the mixer goes on.
  auto channel = mixer->CreateChannel();
  channel->SetClip(nullptr);
  channel->Play();
  channel->PlayOneShot(nullptr);
  for (float s : mixer.Pull(256)) ASSERT_EQ(s, 0.0f);
}

TEST_F(LoadingTest, LongClipsStreamAndTheSameFileIsShared) {
  // Nine seconds of stereo, against one second for Short.wav: by default only the longer one
  // streams.
  WriteClip(dir / "first/Music/Song.ogg", FileKind::Ogg, 44100, 2, std::vector<float>(44100 * 9 * 2, 0.0f));
  WriteClip(dir / "first/Music/Short.wav", FileKind::Wav16, 44100, 2, std::vector<float>(44100 * 2, 0.0f));
  auto song = mixer->LoadResource("Music/Song");
  ASSERT_TRUE(song);
  EXPECT_TRUE(song->IsStreamed());
  EXPECT_EQ(song->Channels(), 2);
  EXPECT_FALSE(mixer->LoadResource("Music/Short")->IsStreamed());
  EXPECT_TRUE(mixer->LoadResource("Music/Short", ClipLoadMode::Stream)->IsStreamed());
  // The first clip is still held here, so equal pointers mean real sharing.
  EXPECT_EQ(mixer->LoadResource("Music/Song"), song);
}

}  // namespace
}  // namespace lb::test
