// The browser's native services; see WebNativeServices.h.
#include "backends/web/WebNativeServices.h"

#include "backends/gl/PngWriter.h"
#include "backends/web/WebPage.h"
#include "platform/AddressCheck.h"
#include "platform/Log.h"

#include <SDL.h>

namespace lb {

namespace {

// Joins the desktop's services to what only the page can do: new tabs, the share sheet and the
// on-screen keyboard. Nothing comes back from the page by callback; Poll fetches typed text and
// the share's result and passes them on, so it has to run regularly for either to arrive. One
// share can be open at a time, marked by a non-empty `shareDone_`, and `prompts_` counts the open
// prompts that need the keyboard.
DesktopNativeServices::Options DesktopOptions(const std::filesystem::path& dataFolder) {
  DesktopNativeServices::Options o;
  o.dataFolder = dataFolder;
  o.profileName = "Player";
  // The desktop's services never start a program here: addresses and shares are the page's.
  o.spawn = [](const std::vector<std::string>&) { return false; };
  return o;
}

}  // namespace

WebNativeServices::WebNativeServices(const std::filesystem::path& dataFolder) : desktop_(DesktopOptions(dataFolder)) {}

namespace {

/// Hands the on-screen keyboard's typing to SDL as a physical keyboard's would come: text as
/// text events, a backspace and Enter as key presses.
void PushTyped(const std::string& typed) {
  const auto pushKey = [](SDL_Keycode key, SDL_Scancode code) {
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
      SDL_Event e{};
      e.type = type;
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = key;
      e.key.keysym.scancode = code;
      SDL_PushEvent(&e);
    }
  };
  std::string text;
  const auto flush = [&text] {
    // An event holds 31 bytes of UTF-8; a character is never cut.
    for (std::size_t at = 0; at < text.size();) {
      // Steps back while the next byte would be a continuation byte: fourteen 3-byte characters,
      // 42 bytes, go out as 30 and 12. This relies on valid UTF-8, where at most 3 steps are
      // needed and `n` cannot reach 0.
      std::size_t n = std::min<std::size_t>(text.size() - at, sizeof(SDL_TextInputEvent::text) - 1);
      while (n > 0 && at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) --n;
      SDL_Event e{};
      e.type = SDL_TEXTINPUT;
      // copy() adds no terminator; the zeroed event supplies it.
      text.copy(e.text.text, n, at);
      SDL_PushEvent(&e);
      at += n;
    }
    text.clear();
  };
  for (char c : typed) {
    if (c == '\b' || c == '\r') {
      // Text gathered so far goes first, to keep the order typed: "ab\bc" becomes the text "ab", a
      // backspace, then the text "c".
      flush();
      if (c == '\b') pushKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
      else pushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
    } else {
      text += c;
    }
  }
  flush();
}

}  // namespace

void WebNativeServices::Prompt(PromptKind kind, const std::string& title, const std::string& message,
                               const std::vector<std::string>& placeholders, const std::vector<std::string>& buttons,
                               PromptClosed closed) {
  // Only the first open prompt raises the keyboard and only the last to close lets it go: with two
  // open the count runs 1, 2, 1, 0.
  if (prompts_++ == 0) web::WantKeyboard(true);
  desktop_.Prompt(
      kind, title, message, placeholders, buttons,
      [this, closed = std::move(closed)](const std::string& button, const std::vector<std::string>& inputs) {
        // Counted down before `closed` runs, so a prompt opened from there starts from the right
        // count and raises the keyboard again.
        if (--prompts_ == 0) web::WantKeyboard(false);
        if (closed) closed(button, inputs);
      });
}

bool WebNativeServices::OpenUrl(const std::string& address) {
  // An empty reason means the address is accepted; otherwise the reason goes to the log and the
  // caller gets only false.
  if (const std::string why = AddressRefusal(address); !why.empty()) {
    Log::Warning("native: not opening the address: ", why);
    return false;
  }
  if (web::OpenInNewTab(address)) return true;
  Log::Info("native: the browser did not open a new tab (a blocked pop-up)");
  return false;
}

void WebNativeServices::Share(const ShareRequest& request, std::function<void(ShareResult)> done) {
  // A second share fails at once and leaves the first one's callback in place.
  if (shareDone_) {
    Log::Info("native: a share is already open; ", request.composer, " share dropped");
    if (done) done(ShareResult::Failed);
    return;
  }
  std::string text = request.text;
  if (!request.link.empty()) text += (text.empty() ? "" : " ") + request.link;
  if (!request.picture || request.picture->empty()) {
    Log::Info("native: a share without a picture has nothing to hand the browser; dropped");
    if (done) done(ShareResult::Failed);
    return;
  }
  const Picture& p = *request.picture;
  // Filled with 255, so alpha is opaque and pixels missing from a short `rgb` come out white.
  // Pixel 2 moves from bytes 6-8 to bytes 8-10, and byte 11 keeps its 255.
  std::vector<uint8_t> rgba(std::size_t(p.width) * std::size_t(p.height) * 4, 255);
  for (std::size_t i = 0, n = std::size_t(p.width) * std::size_t(p.height); i < n && i * 3 + 2 < p.rgb.size(); ++i)
    for (std::size_t c = 0; c < 3; ++c) rgba[i * 4 + c] = p.rgb[i * 3 + c];
  const std::string png = EncodePng(rgba, p.width, p.height);
  if (png.empty()) {
    Log::Warning("native: the share picture could not be encoded");
    if (done) done(ShareResult::Failed);
    return;
  }
  const std::string name = "lanebeat-" + std::to_string(++shares_) + ".png";
  Log::Info("native: ", request.composer, web::CanShareFiles() ? " share to the share sheet" : " share downloaded as ",
            web::CanShareFiles() ? "" : name);
  // A caller without a callback gets an empty one, because Poll takes the result, and Share
  // refuses a second share, only while `shareDone_` is set.
  shareDone_ = done ? std::move(done) : [](ShareResult) {};
  web::SharePicture({reinterpret_cast<const uint8_t*>(png.data()), png.size()}, name, text);
}

void WebNativeServices::Poll() {
  if (const std::string typed = web::TakeTyped(); !typed.empty()) PushTyped(typed);
  if (!shareDone_) return;
  const int result = web::TakeShareResult();
  if (result < 0) return;
  auto done = std::move(shareDone_);
  // Cleared before the call, so the callback may start the next share.
  shareDone_ = nullptr;
  done(result == 2 ? ShareResult::Done : result == 0 ? ShareResult::Closed : ShareResult::Failed);
}

}  // namespace lb
