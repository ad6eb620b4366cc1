// The browser's native services; see WebNativeServices.h.
#include "backends/web/WebNativeServices.h"

#include "backends/gl/PngWriter.h"
#include "backends/web/WebPage.h"
#include "platform/AddressCheck.h"
#include "platform/Log.h"

namespace lb {

namespace {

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

bool WebNativeServices::OpenUrl(const std::string& address) {
  if (const std::string why = AddressRefusal(address); !why.empty()) {
    Log::Warning("native: not opening the address: ", why);
    return false;
  }
  if (web::OpenInNewTab(address)) return true;
  Log::Info("native: the browser did not open a new tab (a blocked pop-up)");
  return false;
}

void WebNativeServices::Share(const ShareRequest& request, std::function<void(ShareResult)> done) {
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
  shareDone_ = done ? std::move(done) : [](ShareResult) {};
  web::SharePicture({reinterpret_cast<const uint8_t*>(png.data()), png.size()}, name, text);
}

void WebNativeServices::Poll() {
  if (!shareDone_) return;
  const int result = web::TakeShareResult();
  if (result < 0) return;
  auto done = std::move(shareDone_);
  shareDone_ = nullptr;
  done(result == 2 ? ShareResult::Done : result == 0 ? ShareResult::Closed : ShareResult::Failed);
}

}  // namespace lb
