// Installs the native services and the web views for one run, and takes them out again when
// the run ends: the desktop's (and WebKitGTK's, loaded on the first page) with the window, the
// page's in the browser, the scripted fakes headless (a headless run never opens a browser, a
// web view or writes into the pictures folder).
#pragma once

#include "platform/NativeServices.h"
#include "platform/WebView.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace lb {
class SdlWindow;
class WebNativeServices;
}  // namespace lb

namespace lb::app {

class NativeSetup {
public:
  /// The window is asked for when first needed: the services are installed before the window
  /// opens (the first scene loads while it does). It may give null (headless); `dataFolder`
  /// empty when there is none.
  NativeSetup(bool headless, const std::filesystem::path& dataFolder, std::function<SdlWindow*()> window);
  ~NativeSetup();
  NativeSetup(const NativeSetup&) = delete;
  NativeSetup& operator=(const NativeSetup&) = delete;
  /// Hands the page's finished shares to their callers (the browser build); once a frame.
  void Poll();

private:
  std::unique_ptr<NativeServices> services_;
  std::unique_ptr<WebViewService> webViews_;
  WebNativeServices* pageServices_ = nullptr;  ///< services_ in the page, for its Poll
};

}  // namespace lb::app
