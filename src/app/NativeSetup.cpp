// The run's native services and web views.
#include "app/NativeSetup.h"

#include "backends/headless/ScriptedNativeServices.h"
#include "backends/headless/ScriptedWebView.h"
#include "services/BriskoMaster.h"
#if LB_WINDOWED
#include "backends/desktop/DesktopNativeServices.h"
#include "backends/sdl/SdlWindow.h"
#include "backends/webkit/WebKitLoader.h"

#include <SDL.h>
#endif
#if LB_BROWSER
#include "backends/web/WebFrames.h"
#include "backends/web/WebNativeServices.h"
#endif

namespace lb::app {

#if LB_WINDOWED
namespace {

/// WebKitGTK's views over the SDL window (loaded on the first page).
std::unique_ptr<WebViewService> DesktopWebViews(std::function<SdlWindow*()> window) {
  WebViewHost host;
  host.windowRect = [window](int& x, int& y, int& w, int& h) {
    SdlWindow* open = window();
    SDL_Window* sdl = open ? open->Handle() : nullptr;
    if (!sdl) return false;
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &w, &h);
    return true;
  };
  host.drawableSize = [window](int& w, int& h) {
    SdlWindow* open = window();
    const glm::ivec2 d = open ? open->DrawableSize() : glm::ivec2(0);
    w = d.x;
    h = d.y;
  };
  return std::make_unique<WebKitLoader>(std::move(host));
}

/// The system browser, the pictures folder, the clipboard through SDL.
std::unique_ptr<NativeServices> DesktopServices(const std::filesystem::path& dataFolder) {
  DesktopNativeServices::Options o;
  o.dataFolder = dataFolder;
  o.setClipboard = [](const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) Log::Warning("native: clipboard not set: ", SDL_GetError());
  };
  return std::make_unique<DesktopNativeServices>(std::move(o));
}

}  // namespace
#endif

NativeSetup::NativeSetup(bool headless, const std::filesystem::path& dataFolder, std::function<SdlWindow*()> window) {
  if (headless) {
    webViews_ = std::make_unique<ScriptedWebViewService>();
    auto scripted = std::make_unique<ScriptedNativeServices>();
    // The scripted player (--input) presses the dialogs' buttons and types into them.
    scripted->drawDialogs = true;
    services_ = std::move(scripted);
  }
#if LB_WINDOWED
  if (!headless) {
    webViews_ = DesktopWebViews(std::move(window));
    services_ = DesktopServices(dataFolder);
  }
#elif LB_BROWSER
  (void)window;
  if (!headless) {
    webViews_ = std::make_unique<WebFrameService>(dataFolder.string());
    auto page = std::make_unique<WebNativeServices>(dataFolder);
    pageServices_ = page.get();
    services_ = std::move(page);
  }
#else
  // A build without a window runs headless only (RunGame refuses anything else).
  (void)window;
#endif
  SetWebViews(webViews_.get());
  SetNativeServices(services_.get());
  Marvolt::BriskoMaster::dataFolder = dataFolder.string();
}

void NativeSetup::Poll() {
#if LB_BROWSER
  if (pageServices_) pageServices_->Poll();
#endif
}

NativeSetup::~NativeSetup() {
  SetWebViews(nullptr);
  SetNativeServices(nullptr);
  Marvolt::BriskoMaster::dataFolder.clear();
}

}  // namespace lb::app
