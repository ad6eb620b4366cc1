// The in-app web view as the game sees it: a page laid over the game screen with margins, an
// address to load, scripts to evaluate in the page, and the page's messages to the app. Every
// callback arrives on the main thread from the service's Pump, never from inside the call that
// caused it. A backend implements WebViewService; the game reaches it through WebViews().
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace lb {

/// What a view reports. Any of them may be empty.
struct WebViewCallbacks {
  /// A message the page's script sent through the script-to-app channel, and the address of the
  /// page that sent it (the app checks both before acting on a message).
  std::function<void(const std::string& message, const std::string& pageUrl)> fromScript;
  /// A load failed: the reason, as the engine words it.
  std::function<void(const std::string& error)> error;
  /// A load began at this address.
  std::function<void(const std::string& url)> started;
  /// A page finished loading at this address.
  std::function<void(const std::string& url)> loaded;
};

/// How a view is made. The page's script reaches the app with
/// `window.webkit.messageHandlers.lanebeat.postMessage(text)` (or `LanebeatApp.send(text)`).
struct WebViewOptions {
  bool transparent = false;  ///< opaque background by default
  std::string userAgent;     ///< empty: the engine's own
};

/// One native view. Destroying it closes the view; no callback arrives after that.
class WebView {
public:
  virtual ~WebView() = default;
  /// Space left free at each edge of the game screen, in the game's drawable pixels.
  virtual void SetMargins(int left, int top, int right, int bottom) = 0;
  virtual void SetVisibility(bool visible) = 0;
  /// Starts loading `url` (http, https or file); the callbacks tell how it went.
  virtual void LoadURL(const std::string& url) = 0;
  /// Runs `script` in the current page; results come back only as messages from the page.
  virtual void EvaluateJS(const std::string& script) = 0;
};

class WebViewService {
public:
  virtual ~WebViewService() = default;
  /// A new, hidden view; nullptr (with a log line) when the platform cannot show one.
  virtual std::unique_ptr<WebView> Create(const WebViewOptions& options, WebViewCallbacks callbacks) = 0;
  /// Moves the views on and delivers their callbacks. Never blocks; main thread, once a frame.
  virtual void Pump() = 0;
};

/// A platform without web views: Create gives nullptr.
class NoWebViewService final : public WebViewService {
public:
  std::unique_ptr<WebView> Create(const WebViewOptions&, WebViewCallbacks) override { return nullptr; }
  void Pump() override {}
};

namespace detail {
inline NoWebViewService noWebViews;
inline WebViewService* currentWebViews = &noWebViews;
}  // namespace detail

/// The game's web-view service; one without views until the app sets one. Not owned.
inline WebViewService& WebViews() { return *detail::currentWebViews; }
/// Sets the service (nullptr: back to none). The app and tests set it before a scene loads.
inline void SetWebViews(WebViewService* service) { detail::currentWebViews = service ? service : &detail::noWebViews; }

}  // namespace lb
