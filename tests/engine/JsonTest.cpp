// The capped JSON reader: the depth cap holds at its exact boundary for arrays and objects, counts
// only real nesting (not brackets in strings or comments), the size cap is exact, and no input
// throws.
#include "platform/Json.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace lb;

namespace {

// Arrays(2) gives "[[]]": the innermost array is empty, so the nesting is exactly the argument.
std::string Arrays(int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); }
// Objects(2) gives {"k":{"k":0}}. The innermost key needs a value to be valid JSON, and a plain 0
// adds no level, so the nesting still equals the argument.
std::string Objects(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"k\":";
  s += "0";
  return s + std::string(std::size_t(depth), '}');
}

// 20001 elements side by side in one array: a count that grew with each value instead of each open
// bracket would go past a depth cap of 1.
std::string WideArray() {
  std::string s = "[0";
  for (int i = 0; i < 20000; ++i) s += ",0";
  return s + "]";
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct JsonCase {
  const char* name;
  std::string text;
  JsonLimits limits;
  const char* error;  // nullptr: parses
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

// The size cap keeps its default, so only the depth or a comment can decide these cases.
JsonLimits Depth(int d, bool comments = false) {
  JsonLimits l;
  l.maxDepth = d;
  l.comments = comments;
  return l;
}
JsonLimits Bytes(std::size_t n) {
  JsonLimits l;
  l.maxBytes = n;
  return l;
}

class CappedJson : public ::testing::TestWithParam<JsonCase> {};

TEST_P(CappedJson, ParsesOrSaysWhy) {
  const JsonCase& c = GetParam();
  JsonResult r;
  // The result is declared outside the macro so the checks below can see it. A throw ends the test
  // here, since they would otherwise judge an empty result.
  ASSERT_NO_THROW(r = ParseJson(c.text, c.limits));
  if (!c.error) {
    EXPECT_TRUE(r) << r.error;
    EXPECT_TRUE(r.error.empty());
  } else {
    EXPECT_FALSE(r);
    // The expected text is matched as a part of the message, which may say more around it.
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

// In DeepOnlyInALaterBranch the first branch reaches level 2 and the second level 4, so the cap of
// 3 is passed only after a branch has closed. VeryDeepUnclosed is also malformed, yet must report
// its depth. The size pair is 5 and 6 bytes against a cap of 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, CappedJson,
    ::testing::Values(JsonCase{"ArraysAtTheCap", Arrays(8), Depth(8), nullptr},
                      JsonCase{"ArraysPastTheCap", Arrays(9), Depth(8), "nested deeper than 8 levels"},
                      JsonCase{"ObjectsAtTheCap", Objects(8), Depth(8), nullptr},
                      JsonCase{"ObjectsPastTheCap", Objects(9), Depth(8), "nested deeper than 8 levels"},
                      JsonCase{"DeepOnlyInALaterBranch", "[[1], [[[2]]]]", Depth(3), "nested deeper than 3 levels"},
                      JsonCase{"WideButShallow", WideArray(), Depth(1), nullptr},
                      JsonCase{"BracketsInAString", "[\"[[[[[[[[{{{{\"]", Depth(1), nullptr},
                      JsonCase{"BracketsInAComment", "[1 /* [[[[[[ */]", Depth(1, true), nullptr},
                      JsonCase{"CommentsWhenNotAllowed", "[1 // note\n]", Depth(4), "not valid JSON"},
                      JsonCase{"VeryDeepUnclosed", std::string(1000000, '['), JsonLimits{},
                               "nested deeper than 256 levels"},
                      JsonCase{"AtTheSizeCap", "[1,2]", Bytes(5), nullptr},
                      JsonCase{"PastTheSizeCap", "[1,22]", Bytes(5), "larger than 5 bytes"},
                      JsonCase{"Empty", "", JsonLimits{}, "not valid JSON"},
                      JsonCase{"TrailingText", "{} {}", JsonLimits{}, "not valid JSON"},
                      JsonCase{"BadUtf8", "[\"\xff\xfe\"]", JsonLimits{}, "not valid JSON"}),
    [](const ::testing::TestParamInfo<JsonCase>& test) { return std::string(test.param.name); });

TEST(CappedJsonFile, ReadsAFileOrSaysWhyItCannot) {
  test::TempDir dir;
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // read.
  std::ofstream(dir / "ok.json") << "{\"a\": [1, 2]}";
  // 64 spaces and one digit make 65 bytes, one more than the cap used below.
  std::ofstream(dir / "big.json") << std::string(64, ' ') << "1";
  JsonResult ok = ReadJsonFile(dir / "ok.json");
  // A failure must stop the test here, because the next line dereferences the value.
  ASSERT_TRUE(ok) << ok.error;
  EXPECT_EQ((*ok.value)["a"][1], 2);
  EXPECT_NE(ReadJsonFile(dir / "missing.json").error.find("cannot be read"), std::string::npos);
  // The path of a directory exists but must be refused like a missing file.
  EXPECT_NE(ReadJsonFile(dir.Path()).error.find("cannot be read"), std::string::npos);
  EXPECT_NE(ReadJsonFile(dir / "big.json", Bytes(64)).error.find("larger than 64 bytes"), std::string::npos);
}

TEST(CappedJsonFile, TheSizeCapTakesAFileOfExactlyTheCapAndRefusesOneByteMore) {
  // The file's size is checked before it is read: the same edge as the parser's own.
  struct Case {
    // fileBytes must be at least 1: the padding is fileBytes - 1, which would wrap around at zero.
    std::size_t fileBytes, cap;
    bool read;
  };
  const Case cases[] = {{63, 64, true}, {64, 64, true}, {65, 64, false}, {1, 1, true}, {2, 1, false}};
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileBytes) + " bytes, cap " + std::to_string(c.cap));
    // A number padded with spaces: valid JSON at any length.
    std::ofstream(dir / "f.json", std::ios::trunc) << std::string(c.fileBytes - 1, ' ') << "1";
    const JsonResult r = ReadJsonFile(dir / "f.json", Bytes(c.cap));
    EXPECT_EQ(bool(r), c.read) << r.error;
    if (!c.read) {
      EXPECT_NE(r.error.find("larger than " + std::to_string(c.cap) + " bytes"), std::string::npos) << r.error;
    }
  }
}

}  // namespace
