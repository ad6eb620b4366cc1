// The parts of HTTP that need no backend: completing a request and encoding query values.
#include "platform/Http.h"

namespace lb {

void HttpRequest::Complete(int status, std::string error) {
  if (done_) return;
  done_ = true;
  error_ = std::move(error);
  if (error_.empty()) {
    status_ = status;
  } else {
    // A broken answer is not an answer: nothing of it reaches the game.
    status_ = 0;
    body_.clear();
    body_.shrink_to_fit();
  }
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace lb
