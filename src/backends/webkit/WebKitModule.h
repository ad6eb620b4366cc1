// What the game and the WebKitGTK module share across dlopen: the game window's place on the
// X screen, and the one function the module exports. The module is loaded on the first web view
// only, so a game that never shows one never starts GTK.
#pragma once

#include "platform/WebView.h"

#include <functional>
#include <string>

namespace lb {

/// The game window as the web views need it, asked each frame.
struct WebViewHost {
  /// The window's client area on the X screen in window points; false when it has none.
  std::function<bool(int& x, int& y, int& width, int& height)> windowRect;
  /// The drawable in pixels (margins come in drawable pixels).
  std::function<void(int& width, int& height)> drawableSize;
  /// Where the module's few lines go (it has no log of its own): true for an error.
  std::function<void(bool error, const std::string& line)> log;
};

}  // namespace lb

/// The module's one entry point: a new service, or nullptr (logged) when GTK cannot start.
#define LB_WEBKIT_FACTORY "LanebeatCreateWebKitService"
extern "C" {
using LanebeatCreateWebKitServiceFn = lb::WebViewService* (*)(const lb::WebViewHost* host);
}
