// Which addresses the game hands to the system browser: http, https and mailto only, with no
// spaces or control characters (an address is one argument, never a command line).
#pragma once

#include <string>

namespace lb {

/// Empty when `address` may be opened, else why not.
inline std::string AddressRefusal(const std::string& address) {
  if (address.empty()) return "the address is empty";
  if (address.size() > 4096) return "the address is longer than 4096 bytes";
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7f) return "the address holds a space or a control character";
  const auto colon = address.find(':');
  if (colon == std::string::npos) return "the address has no scheme";
  std::string scheme = address.substr(0, colon);
  for (char& c : scheme) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (scheme == "http" || scheme == "https") {
    if (address.compare(colon, 3, "://") != 0 || address.size() <= colon + 3) return "the address has no host";
    return {};
  }
  if (scheme == "mailto") return {};
  return "only http, https and mailto addresses are opened, not " + scheme;
}

}  // namespace lb
