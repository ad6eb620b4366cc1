// Whether a leaderboard name (or region) shows as what it is: UTF-8 text without control
// characters, without characters that draw nothing or turn the text around (format characters,
// fillers, stray variation selectors), and not blank. The game checks a typed name with it and
// the leaderboard server every name and region it is sent, so both refuse the same names.
#pragma once

#include <cstddef>
#include <string_view>

namespace lb {

enum class ShownTextFault {
  None,
  NotText,  // not UTF-8, or a control character
  Hidden,   // a character that shows nothing or changes the direction of the text
  Blank,    // only spaces (of any script)
  Length,   // fewer than minChars or more than maxChars characters
};

/// The first fault of `text` as a name of `minChars` to `maxChars` characters (code points).
ShownTextFault CheckShownText(std::string_view text, std::size_t minChars, std::size_t maxChars);
/// `text` without the blanks (spaces of any script, tabs) at both ends; invalid bytes stay.
std::string_view TrimBlanks(std::string_view text);

}  // namespace lb
