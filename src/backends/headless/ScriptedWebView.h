// Web views for tests and headless runs: nothing is drawn. Each view records its loads, scripts,
// margins and visibility; a load "starts" and "finishes" at the next Pump (a file:// page that
// is not there fails with an error instead), and a test makes the page's script speak with
// SendFromPage: pressing the page's own accept or close is a message like any other.
#pragma once

#include "platform/WebView.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lb {

class ScriptedWebViewService final : public WebViewService {
public:
  /// What one view did, kept after the view is destroyed.
  struct Record {
    WebViewOptions options;
    std::vector<std::string> loads;     ///< every LoadURL, in order
    std::vector<std::string> scripts;   ///< every EvaluateJS, in order
    std::vector<std::string> messages;  ///< every message delivered from the page
    int left = 0, top = 0, right = 0, bottom = 0;
    bool visible = false;
    bool destroyed = false;
    std::string currentUrl;  ///< the page shown (after its load finished)
  };

  /// The user agent the scripted page reports to `navigator.userAgent`.
  std::string userAgent = "LanebeatScripted/1";
  /// Every load fails with this error when non-empty.
  std::string failLoadsWith;

  std::unique_ptr<WebView> Create(const WebViewOptions& options, WebViewCallbacks callbacks) override;
  void Pump() override;

  /// Every view made so far, oldest first.
  const std::vector<std::shared_ptr<Record>>& views() const { return records_; }
  /// The newest view that is still open; nullptr when none is.
  Record* Open() const;
  /// The page of the newest open view sends `message` (delivered at the next Pump); false when
  /// no view is open or its page has not loaded.
  bool SendFromPage(const std::string& message);
  /// The newest open view goes to `url` as a link in its page would take it; false when none is open.
  bool Navigate(const std::string& url);

private:
  class View;
  struct Pending {
    std::weak_ptr<Record> record;
    std::shared_ptr<WebViewCallbacks> callbacks;
    enum class Kind { Load, Message } kind;
    std::string text;
  };
  void Queue(Pending p) { pending_.push_back(std::move(p)); }

  std::vector<std::shared_ptr<Record>> records_;
  std::deque<Pending> pending_;
  std::map<const Record*, std::weak_ptr<WebViewCallbacks>> callbacks_;
};

}  // namespace lb
