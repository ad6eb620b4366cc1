// The privacy page's web view: made on the first frame, laid out with the page's margins, then
// loading either a web address or a local page copied (picture, script, page) from the assets
// folder into the data folder. The page's messages are logged; only the two page buttons'
// messages from the page this view loaded are acted on.
#include "leaderboard/SampleWebView.h"

#include "leaderboard/LeaderboardManagerCS.h"
#include "platform/GameObject.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Log.h"

#include <fstream>
#include <iterator>

namespace Marvolt {

namespace Log = lb::Log;
namespace fs = std::filesystem;

namespace {
constexpr const char* kPageAcceptedKey = "AcceptedPrivacy";
constexpr const char* kBestAllKey = "BestAll";
// Sends the browser's user agent back through the script-to-app channel.
constexpr const char* kUserAgentScript =
    "window.webkit.messageHandlers.lanebeat.postMessage('ua=' + navigator.userAgent);";

/// Text from a page made fit for one log line: control bytes as '?', at most 200 bytes.
std::string ForLog(const std::string& text) {
  std::string out = text.substr(0, 200);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  if (text.size() > out.size()) out += "...";
  return out;
}

std::string ReplaceAll(const std::string& s, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t i = 0;
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, i)) {
    out.append(s, i, at - i).append(to);
    i = at + from.size();
  }
  return out.append(s, i, std::string::npos);
}

std::optional<std::string> ReadWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Whole or not at all, and never through a link or a FIFO left at the name in the data folder.
bool WriteWholeFile(const fs::path& file, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::string error;
  return lb::WriteFileWhole(file, bytes, ".tmp", error);
}
}  // namespace

bool WebViewObject::Init(const lb::WebViewOptions& options, lb::WebViewCallbacks callbacks) {
  view_ = lb::WebViews().Create(options, std::move(callbacks));
  return view_ != nullptr;
}

void SampleWebView::Fields(lb::FieldList<SampleWebView>& f) { f("Url", &SampleWebView::Url); }

void SampleWebView::Methods(lb::MethodList<SampleWebView>& m) {
  m("OnClickAccept", &SampleWebView::OnClickAccept)("OnClickClose", &SampleWebView::OnClickClose);
}

void SampleWebView::Start() { StartRoutine(FirstFrame()); }

void SampleWebView::Update() {
  lb::WebView* view = webView ? webView->view() : nullptr;
  if (view && !closing_ && world().ScreenSize() != marginsFor_) ApplyMargins(*view);
}

void SampleWebView::ApplyMargins(lb::WebView& view) {
  marginsFor_ = world().ScreenSize();
  const auto m = Margins(marginsFor_.y);
  view.SetMargins(m[0], m[1], m[2], m[3]);
}

void SampleWebView::OnDestroy() {
  // The view is a top-level object of its own: it goes with the page however the page went.
  if (webView) world().Destroy(webView->gameObject());
}

std::string SampleWebView::EscapeSpaces(std::string url) { return ReplaceAll(std::move(url), " ", "%20"); }

std::optional<fs::path> SampleWebView::LocalPagePath(const std::string& url, std::string& why) {
  const fs::path p(url);
  if (url.empty() || p.is_absolute() || p.has_root_name() || p.has_root_directory()) {
    why = "it is not a relative path";
    return std::nullopt;
  }
  if (url.find('\\') != std::string::npos || url.find(':') != std::string::npos ||
      url.find('\0') != std::string::npos) {
    why = "it holds a character a page path may not";
    return std::nullopt;
  }
  for (const fs::path& part : p)
    if (part == "..") {
      why = "it leaves the assets folder";
      return std::nullopt;
    }
  if (p.extension() != ".html") {
    why = "it is not a .html page";
    return std::nullopt;
  }
  return p.lexically_normal();
}

lb::Routine SampleWebView::FirstFrame() {
  lb::GameObject* holder = world().CreateGameObject("WebView");
  WebViewObject* component = holder->AddComponent<WebViewObject>();
  webView = component;
  // The callbacks hold the page weakly: a view outliving its page for a frame reports to nothing.
  const lb::Ref<SampleWebView> self(this);
  lb::WebViewCallbacks cb;
  cb.fromScript = [self](const std::string& message, const std::string& pageUrl) {
    if (self) self->OnMessage(message, pageUrl);
  };
  cb.error = [](const std::string& error) { Log::Warning("CallOnError[", ForLog(error), "]"); };
  cb.loaded = [self](const std::string& url) {
    Log::Info("CallOnLoaded[", ForLog(url), "]");
    if (self && self->webView && self->webView->view()) self->webView->view()->EvaluateJS(kUserAgentScript);
  };
  cb.started = [](const std::string& url) { Log::Info("CallOnStarted[", ForLog(url), "]"); };
  lb::WebViewOptions options;  // opaque, the engine's own user agent
  if (!component->Init(options, std::move(cb))) {
    // The page's buttons work without the view: accept and close still do what they say.
    Log::Warning("privacy page: no web view on this platform; the page text is not shown");
    co_return;
  }
  lb::WebView& view = *component->view();
  ApplyMargins(view);
  view.SetVisibility(true);

  if (Url.starts_with("http")) {
    loadedUrl_ = EscapeSpaces(Url);
    view.LoadURL(loadedUrl_);
    co_return;
  }
  std::string why;
  const std::optional<fs::path> page = LocalPagePath(Url, why);
  if (!page) {
    Log::Error("privacy page: the page \"", ForLog(Url), "\" is refused: ", why, "; nothing is shown");
    co_return;
  }
  if (world().dataFolder().empty()) {
    Log::Error("privacy page: there is no data folder to open the page from; nothing is shown");
    co_return;
  }
  const fs::path data = fs::absolute(world().dataFolder());
  for (const char* ext : {".jpg", ".js", ".html"}) {
    const fs::path relative = ReplaceAll(page->generic_string(), ".html", ext);
    std::optional<std::string> bytes;
    for (const fs::path& root : world().config().assetRoots) {
      std::string source;
      // Joined as text: a path would fold the "//" of an address.
      source = root.string();
      if (!source.empty() && source.back() != '/') source += '/';
      source += relative.generic_string();
      if (source.find("://") != std::string::npos) {
        // An assets folder inside an app package is read through the HTTP facility.
        std::shared_ptr<lb::HttpRequest> request = world().http().Get(source, lb::HttpBody::Bytes);
        co_await request;
        if (request->ok()) bytes = request->text();
        if (bytes) break;
        continue;
      }
      std::error_code ec;
      if (fs::is_regular_file(root / relative, ec)) {
        bytes = ReadWholeFile(root / relative);
        break;
      }
    }
    const bool isPage = std::string_view(ext) == ".html";
    if (!bytes) {
      if (isPage) {
        Log::Error("privacy page: cannot read ", relative.generic_string(), " in the assets folder; nothing is shown");
        co_return;
      }
      // A missing picture or script only leaves a gap in the page.
      Log::Warning("privacy page: cannot read ", relative.generic_string(),
                   " in the assets folder; the page opens without it");
      continue;
    }
    const fs::path destination = data / relative;
    if (!WriteWholeFile(destination, *bytes)) {
      Log::Error("privacy page: cannot write ", destination.string(), isPage ? "; nothing is shown" : "");
      if (isPage) co_return;
      continue;
    }
    if (isPage) {
      loadedUrl_ = EscapeSpaces("file://" + destination.generic_string());
      view.LoadURL(loadedUrl_);
    }
  }
}

void SampleWebView::OnMessage(const std::string& message, const std::string& pageUrl) {
  if (message.size() > kMaxMessageBytes) {
    Log::Warning("privacy page: a message of ", message.size(), " bytes from the page is dropped");
    return;
  }
  Log::Info("CallFromJS[", ForLog(message), "]");
  if (message != kAcceptMessage && message != kCloseMessage) return;
  // A page the view was sent to by a link, or one that is not ours, cannot give consent.
  if (loadedUrl_.empty() || pageUrl != loadedUrl_) {
    Log::Warning("privacy page: \"", message, "\" from ", ForLog(pageUrl), ", not the page it opened; ignored");
    return;
  }
  if (message == kAcceptMessage) OnClickAccept();
  else OnClickClose();
}

void SampleWebView::OnClickAccept() {
  if (closing_) return;
  lb::Preferences& prefs = world().prefs();
  prefs.SetInt(kPageAcceptedKey, 1);
  EmitEvent("ui", {{"op", "PrivacyAccept"}});
  if (LeaderboardManagerCS* client = LeaderboardManagerCS::Instance()) {
    client->SubmitScore(prefs.GetInt(kBestAllKey, 0));
    client->ShowRanking();
  } else {
    Log::Warning("privacy page: no leaderboard client; the consent is stored, nothing is uploaded");
  }
  ClosePage();
}

void SampleWebView::OnClickClose() {
  if (closing_) return;
  EmitEvent("ui", {{"op", "PrivacyClose"}});
  ClosePage();
}

void SampleWebView::ClosePage() {
  // A second press in the same frame (the game's button and the page's) does nothing more.
  closing_ = true;
  // Hidden now, destroyed with the page at the end of the frame: this may run inside one of the
  // view's own callbacks, which must not destroy the view under itself.
  if (webView) {
    if (webView->view()) webView->view()->SetVisibility(false);
    world().Destroy(webView->gameObject());
  }
  lb::Transform* parent = transform()->parent();
  world().Destroy(parent ? static_cast<lb::Object*>(parent->gameObject()) : gameObject());
}

}  // namespace Marvolt
