// The shared file helpers on hostile paths: a file written whole never follows a link or a FIFO
// left at its temporary name, and a file read whole is only a regular file within its cap, so a
// device, a FIFO or a folder is one error and never a hang or the whole memory.
#include "platform/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace lb;
namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct LeftAtTemp {
  const char* name;
  void (*make)(const fs::path& temp, const fs::path& outside);
};

const LeftAtTemp kLeftAtTemp[] = {
    {"LinkToAnOutsideFile",
     [](const fs::path& temp, const fs::path& outside) {
       std::ofstream(outside) << "keep me";
       fs::create_symlink(outside, temp);
     }},
    {"LinkToAnOutsideName", [](const fs::path& temp, const fs::path& outside) { fs::create_symlink(outside, temp); }},
    {"Fifo", [](const fs::path& temp, const fs::path&) { ASSERT_EQ(::mkfifo(temp.c_str(), 0644), 0); }},
    {"StaleTemporaryFile", [](const fs::path& temp, const fs::path&) { std::ofstream(temp) << "half a file"; }},
};

class WriteWholeOver : public ::testing::TestWithParam<LeftAtTemp> {};

TEST_P(WriteWholeOver, WritesItsOwnTemporaryAndNeverThroughWhatWasLeftThere) {
  test::TempDir data, elsewhere;
  const fs::path file = data / "notifications.json";
  const fs::path temp = data / "notifications.json.tmp";
  const fs::path outside = elsewhere / "victim";
  GetParam().make(temp, outside);
  const bool outsideExisted = fs::exists(outside);
  std::string error;
  ASSERT_TRUE(WriteFileWhole(file, "{\"version\": 1}\n", ".tmp", error)) << error;
  EXPECT_EQ(Read(file), "{\"version\": 1}\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
  EXPECT_EQ(fs::exists(outside), outsideExisted);
  if (outsideExisted) {
    EXPECT_EQ(Read(outside), "keep me");
  }
}

INSTANTIATE_TEST_SUITE_P(All, WriteWholeOver, ::testing::ValuesIn(kLeftAtTemp),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ReadRegularFile, ReadsAFileWithinItsCapAndRefusesEverythingElse) {
  test::TempDir dir;
  std::ofstream(dir / "script.txt") << "10 down 1 2\n";
  std::string bytes, error;
  ASSERT_TRUE(ReadRegularFile(dir / "script.txt", 64, bytes, error)) << error;
  EXPECT_EQ(bytes, "10 down 1 2\n");
  // At the cap exactly it is read; a byte more is refused.
  std::ofstream(dir / "cap.txt") << std::string(64, 'x');
  EXPECT_TRUE(ReadRegularFile(dir / "cap.txt", 64, bytes, error));
  std::ofstream(dir / "over.txt") << std::string(65, 'x');
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  // A sparse file claims its length without holding it on disk.
  std::ofstream(dir / "sparse").close();
  ASSERT_EQ(::truncate((dir / "sparse").c_str(), off_t(1) << 32), 0);
  struct Case {
    fs::path path;
    const char* says;
  };
  const Case refused[] = {
      {dir / "over.txt", "larger than 64 bytes"}, {dir / "sparse", "larger than 64 bytes"},
      {dir / "fifo", "not a regular file"},       {dir.Path(), "not a regular file"},
      {"/dev/zero", "not a regular file"},        {dir / "missing", "cannot be read"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.path.string());
    bytes = "left over";
    EXPECT_FALSE(ReadRegularFile(c.path, 64, bytes, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
  }
}

}  // namespace
