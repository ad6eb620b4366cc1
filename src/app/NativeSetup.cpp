// The run's native services and web views.
#include "app/NativeSetup.h"

#include "backends/desktop/DesktopNativeServices.h"
#include "backends/headless/ScriptedNativeServices.h"
#include "backends/headless/ScriptedWebView.h"
#include "backends/sdl/SdlWindow.h"
#include "backends/webkit/WebKitLoader.h"
#include "services/BriskoMaster.h"

#include <SDL.h>

namespace lb::app {

NativeSetup::NativeSetup(bool headless, const std::filesystem::path& dataFolder, std::function<SdlWindow*()> window) {
  if (headless) {
    webViews_ = std::make_unique<ScriptedWebViewService>();
  } else {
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
    webViews_ = std::make_unique<WebKitLoader>(std::move(host));
  }
  SetWebViews(webViews_.get());
  if (headless) {
    auto scripted = std::make_unique<ScriptedNativeServices>();
    // The scripted player (--input) presses the dialogs' buttons and types into them.
    scripted->drawDialogs = true;
    services_ = std::move(scripted);
  } else {
    DesktopNativeServices::Options o;
    o.dataFolder = dataFolder;
    o.setClipboard = [](const std::string& text) {
      if (SDL_SetClipboardText(text.c_str()) != 0) Log::Warning("native: clipboard not set: ", SDL_GetError());
    };
    services_ = std::make_unique<DesktopNativeServices>(std::move(o));
  }
  SetNativeServices(services_.get());
  Marvolt::BriskoMaster::dataFolder = dataFolder.string();
}

NativeSetup::~NativeSetup() {
  SetWebViews(nullptr);
  SetNativeServices(nullptr);
  Marvolt::BriskoMaster::dataFolder.clear();
}

}  // namespace lb::app
