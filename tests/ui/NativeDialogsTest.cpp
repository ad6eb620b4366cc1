// What a dialog's text field keeps of what is typed: the length limit in characters (not
// bytes), control characters and broken UTF-8 dropped, and backspace removing one whole
// character however many bytes it has.
#include "ui/NativeDialogs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Marvolt::NativeDialogs;

TEST(DialogField, KeepsWhatATextFieldShouldOfWhatIsTyped) {
  struct Case {
    std::string before, typed;
    int limit;
    std::string after;
  };
  const std::string e = "\xc3\xa9";  // two bytes, one character
  const Case cases[] = {
      {"", "Ann", 64, "Ann"},
      {"An", "n & Bo", 64, "Ann & Bo"},
      {"abc", "defg", 5, "abcde"},
      {"", e + e + e, 2, e + e},  // the limit counts characters
      {"",
       "a\tb\nc\x7f"
       "d",
       64, "abcd"},  // control characters are dropped
      {"",
       "a\xc2\x85"
       "b",
       64, "ab"},                                       // so is a C1 control character
      {"", "a\xc3(b\xff", 64, "a(b"},                   // broken bytes go, what follows stays
      {"", "\xf0\x9f\x8e\xb5", 1, "\xf0\x9f\x8e\xb5"},  // four bytes, one character
      {"", "x\xe2\x82", 64, "x"},                       // a sequence cut short at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string field = c.before;
    NativeDialogs::AppendTyped(field, c.typed, c.limit);
    EXPECT_EQ(field, c.after);
  }
}

TEST(DialogField, BackspaceRemovesOneWholeCharacter) {
  std::string field = "a\xc3\xa9\xf0\x9f\x8e\xb5";
  NativeDialogs::EraseLast(field);
  EXPECT_EQ(field, "a\xc3\xa9");
  NativeDialogs::EraseLast(field);
  EXPECT_EQ(field, "a");
  NativeDialogs::EraseLast(field);
  NativeDialogs::EraseLast(field);  // on an empty field: nothing happens
  EXPECT_EQ(field, "");
  EXPECT_EQ(NativeDialogs::CodePoints("a\xc3\xa9\xf0\x9f\x8e\xb5"), 3);
}

}  // namespace
