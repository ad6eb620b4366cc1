// The privacy page: an in-app web view laid over the game screen (a band left free at the top
// and bottom for the game's own buttons) showing a web address or a page copied out of the
// assets folder, with accept and close. Accepting stores the consent, uploads the stored best
// and opens the ranking screen; closing only removes the page.
#pragma once

#include "platform/Routine.h"
#include "platform/WebView.h"
#include "platform/World.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Marvolt {

/// Holds one native web view on its scene object; destroying the component closes the view.
class WebViewObject : public lb::Component {
  LB_COMPONENT(WebViewObject)
public:
  /// Makes the native view; false (the platform logged why) when there is none.
  bool Init(const lb::WebViewOptions& options, lb::WebViewCallbacks callbacks);
  lb::WebView* view() const { return view_.get(); }
  void OnDestroy() override { view_.reset(); }

private:
  std::unique_ptr<lb::WebView> view_;
};

class SampleWebView : public lb::Component {
  LB_COMPONENT(SampleWebView)
public:
  std::string Url;
  lb::Ref<WebViewObject> webView;

  /// The page messages the app acts on, when they come from the page it loaded.
  static constexpr const char* kAcceptMessage = "lanebeat:accept";
  static constexpr const char* kCloseMessage = "lanebeat:close";
  /// Longer messages from a page are dropped unread.
  static constexpr std::size_t kMaxMessageBytes = 4096;

  static void Fields(lb::FieldList<SampleWebView>& f);
  static void Methods(lb::MethodList<SampleWebView>& m);
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void OnClickAccept();
  void OnClickClose();
  lb::Routine FirstFrame();

  /// The page's margins on a screen `height` pixels high: left, top, right, bottom.
  static std::array<int, 4> Margins(int height) { return {0, height / 12, 0, height / 14}; }
  /// `url` with every space as "%20".
  static std::string EscapeSpaces(std::string url);
  /// `url` as a relative path inside the assets folder, or nothing (with the reason) when it is
  /// absolute, leaves the folder, or is not a ".html" page.
  static std::optional<std::filesystem::path> LocalPagePath(const std::string& url, std::string& why);
  /// The address the page was loaded from; empty before.
  const std::string& loadedUrl() const { return loadedUrl_; }

private:
  void OnMessage(const std::string& message, const std::string& pageUrl);
  void ClosePage();
  /// Sets the margins for the screen's size now (a resized window moves the game's bands).
  void ApplyMargins(lb::WebView& view);

  std::string loadedUrl_;
  bool closing_ = false;
  glm::ivec2 marginsFor_{0};
};

}  // namespace Marvolt
