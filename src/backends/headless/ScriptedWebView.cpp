// The scripted web view: loads finish on the next Pump, scripts are recorded (a script that asks
// for the user agent answers with ours), and a test's SendFromPage speaks for the page.
#include "backends/headless/ScriptedWebView.h"

#include <filesystem>

namespace lb {

// Stands in for a browser view by writing what the game does into a Record that the service keeps
// after the view is gone. Loads and page messages are not delivered directly: they enter the
// service's queue, and Pump later turns them into callbacks. The view owns its callbacks through a
// shared pointer; queue entries share them, while the service's map holds them weakly so that
// SendFromPage and Navigate can find them. The service must outlive its views' use of it, since
// they hold it by reference.
class ScriptedWebViewService::View final : public WebView {
public:
  View(ScriptedWebViewService& service, std::shared_ptr<Record> record, WebViewCallbacks callbacks)
      : service_(service),
        record_(std::move(record)),
        callbacks_(std::make_shared<WebViewCallbacks>(std::move(callbacks))) {}
  ~View() override {
    record_->destroyed = true;
    record_->visible = false;
    // A callback still queued for this view is dropped: nothing arrives after destruction.
    callbacks_->fromScript = nullptr;
    callbacks_->error = nullptr;
    callbacks_->started = nullptr;
    callbacks_->loaded = nullptr;
  }
  std::weak_ptr<WebViewCallbacks> callbacks() const { return callbacks_; }
  void SetMargins(int left, int top, int right, int bottom) override {
    record_->left = left;
    record_->top = top;
    record_->right = right;
    record_->bottom = bottom;
  }
  void SetVisibility(bool visible) override { record_->visible = visible; }
  void LoadURL(const std::string& url) override {
    record_->loads.push_back(url);
    // currentUrl is left alone until Pump finishes the load, so a page that was shown before still
    // counts as current.
    service_.Queue({record_, callbacks_, Pending::Kind::Load, url});
  }
  void EvaluateJS(const std::string& script) override {
    record_->scripts.push_back(script);
    // The script is searched, not run. With the default agent the answer is the message
    // "ua=LanebeatScripted/1", which reaches fromScript at a later Pump.
    if (script.find("navigator.userAgent") != std::string::npos)
      service_.Queue({record_, callbacks_, Pending::Kind::Message, "ua=" + service_.userAgent});
  }

private:
  ScriptedWebViewService& service_;
  std::shared_ptr<Record> record_;
  std::shared_ptr<WebViewCallbacks> callbacks_;
};

std::unique_ptr<WebView> ScriptedWebViewService::Create(const WebViewOptions& options, WebViewCallbacks callbacks) {
  auto record = std::make_shared<Record>();
  record->options = options;
  records_.push_back(record);
  auto view = std::make_unique<View>(*this, record, std::move(callbacks));
  // The raw pointer can serve as the key because records_ keeps each record alive, so its address
  // is not reused.
  callbacks_[record.get()] = view->callbacks();
  return view;
}

ScriptedWebViewService::Record* ScriptedWebViewService::Open() const {
  for (auto it = records_.rbegin(); it != records_.rend(); ++it)
    if (!(*it)->destroyed) return it->get();
  return nullptr;
}

bool ScriptedWebViewService::SendFromPage(const std::string& message) {
  Record* open = Open();
  if (!open || open->currentUrl.empty()) return false;
  // Open gives a raw pointer, but the queue entry needs a weak one, so the owning shared pointer
  // is looked up here.
  for (const std::shared_ptr<Record>& r : records_)
    if (r.get() == open) {
      const auto it = callbacks_.find(r.get());
      if (it == callbacks_.end()) return false;
      Queue({r, it->second.lock(), Pending::Kind::Message, message});
      return true;
    }
  return false;
}

// Unlike SendFromPage this needs no loaded page, and the address is not added to the record's
// loads, which hold the game's own LoadURL calls.
bool ScriptedWebViewService::Navigate(const std::string& url) {
  Record* open = Open();
  if (!open) return false;
  for (const std::shared_ptr<Record>& r : records_)
    if (r.get() == open) {
      const auto it = callbacks_.find(r.get());
      if (it == callbacks_.end()) return false;
      Queue({r, it->second.lock(), Pending::Kind::Load, url});
      return true;
    }
  return false;
}

void ScriptedWebViewService::Pump() {
  // Careful: a callback may load another page or evaluate a script, which queues more; those
  // wait for the next Pump, as a real engine's would.
  std::deque<Pending> now;
  now.swap(pending_);
  for (Pending& p : now) {
    const std::shared_ptr<Record> record = p.record.lock();
    // The view may have been destroyed since the entry was queued, even by a callback earlier in
    // this same Pump.
    if (!record || record->destroyed || !p.callbacks) continue;
    WebViewCallbacks& cb = *p.callbacks;
    if (p.kind == Pending::Kind::Message) {
      record->messages.push_back(p.text);
      // The address passed is the one current at delivery: a load queued ahead of the message has
      // already changed it.
      if (cb.fromScript) cb.fromScript(p.text, record->currentUrl);
      continue;
    }
    if (cb.started) cb.started(p.text);
    // Read after started has run, so a value set in that callback counts for this load. A scripted
    // failure takes precedence over the file check.
    std::string error = failLoadsWith;
    if (error.empty() && p.text.starts_with("file://")) {
      std::string path;
      for (std::size_t i = 7; i < p.text.size(); ++i) {
        if (p.text.compare(i, 3, "%20") == 0) {
          path.push_back(' ');
          i += 2;
        } else {
          path.push_back(p.text[i]);
        }
      }
      std::error_code ec;
      // The error_code form does not throw on a file system error; it returns false, which counts
      // as not found.
      if (!std::filesystem::is_regular_file(path, ec)) error = "file not found: " + p.text;
    }
    if (!error.empty()) {
      if (cb.error) cb.error(error);
      continue;
    }
    // Set before loaded runs, so SendFromPage already works from inside that callback. A failed
    // load skips this and keeps the previous page.
    record->currentUrl = p.text;
    if (cb.loaded) cb.loaded(p.text);
  }
}

}  // namespace lb
