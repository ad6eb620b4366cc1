// The in-app web view on Linux: a WebKitGTK view in a borderless GTK window kept over the game
// window with the page's margins, moved and pumped from the game's frame (Pump: one non-blocking
// run of GLib's main context), on X11 only. It does: load, script evaluation, the "lanebeat"
// script-to-app channel, the four callbacks, visibility, pointer input. It does not: keyboard
// input into the page (the game keeps the focus), Wayland, hiding with a minimised game window,
// or following the game window between frames (it follows at the next frame).
// Built as a module of its own (lanebeat_webkit.so) that the game loads on first use.
#include "backends/webkit/WebKitModule.h"
#include "backends/webkit/WebViewPlacement.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace lb {
namespace {

/// One report from GTK's signal handlers, delivered after the main context ran.
struct Report {
  enum class Kind { Message, Error, Started, Loaded } kind;
  std::string text, url;
};

struct ViewState {
  GtkWidget* window = nullptr;
  WebKitWebView* web = nullptr;
  WebKitUserContentManager* content = nullptr;
  WebViewCallbacks callbacks;
  std::deque<Report> reports;
  int left = 0, top = 0, right = 0, bottom = 0;
  bool visible = false;
  bool loadFailed = false;
  std::string failedUri;  ///< the engine shows its own error page for it: not a page loaded
  ViewRect placed;        ///< where the window was last sent
};

std::string UriOf(WebKitWebView* web) {
  const char* uri = webkit_web_view_get_uri(web);
  return uri ? uri : "";
}

void OnLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer data) {
  auto* s = static_cast<ViewState*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    if (s->loadFailed && UriOf(web) == s->failedUri) return;
    s->loadFailed = false;
    s->reports.push_back({Report::Kind::Started, UriOf(web), UriOf(web)});
  } else if (event == WEBKIT_LOAD_FINISHED && !s->loadFailed) {
    s->reports.push_back({Report::Kind::Loaded, UriOf(web), UriOf(web)});
  }
}

gboolean OnLoadFailed(WebKitWebView* web, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto* s = static_cast<ViewState*>(data);
  s->loadFailed = true;
  s->failedUri = uri ? uri : "";
  std::string text = error && error->message ? error->message : "load failed";
  if (uri) text += std::string(" (") + uri + ")";
  s->reports.push_back({Report::Kind::Error, text, UriOf(web)});
  return FALSE;
}

void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* s = static_cast<ViewState*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // Only text messages are read; anything else from a page is reported as its type.
  std::string text = "(not text)";
  if (jsc_value_is_string(value)) {
    gchar* str = jsc_value_to_string(value);
    text = str ? str : "";
    g_free(str);
  }
  s->reports.push_back({Report::Kind::Message, std::move(text), UriOf(s->web)});
}

// Only web addresses and local files open in the view; other schemes (mailto:, custom ones)
// are refused rather than handed to some other program.
gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(
      webkit_navigation_policy_decision_get_navigation_action(nav));
  const std::string uri = webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
  const bool allowed = uri.starts_with("http://") || uri.starts_with("https://") || uri.starts_with("file://") ||
                       uri == "about:blank";
  if (!allowed || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // A new window would open outside the game: the link is not followed.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

class WebKitView final : public WebView {
public:
  WebKitView(std::unique_ptr<ViewState> s, std::function<void(WebKitView*)> gone, std::function<void(ViewState&)> place)
      : s_(std::move(s)), gone_(std::move(gone)), place_(std::move(place)) {}
  ~WebKitView() override {
    gone_(this);
    g_signal_handlers_disconnect_by_data(s_->web, s_.get());
    g_signal_handlers_disconnect_by_data(s_->content, s_.get());
    webkit_user_content_manager_unregister_script_message_handler(s_->content, "lanebeat");
    gtk_widget_destroy(s_->window);
    g_object_unref(s_->content);
  }
  void SetMargins(int left, int top, int right, int bottom) override {
    s_->left = std::max(0, left);
    s_->top = std::max(0, top);
    s_->right = std::max(0, right);
    s_->bottom = std::max(0, bottom);
    place_(*s_);
  }
  void SetVisibility(bool visible) override {
    s_->visible = visible;
    if (!visible) {
      gtk_widget_hide(s_->window);
      return;
    }
    gtk_widget_show_all(s_->window);
    // Mapped now: placed again, wherever the desktop put it.
    s_->placed = {};
    place_(*s_);
  }
  void LoadURL(const std::string& url) override {
    s_->loadFailed = false;
    s_->failedUri.clear();
    webkit_web_view_load_uri(s_->web, url.c_str());
  }
  void EvaluateJS(const std::string& script) override {
    webkit_web_view_evaluate_javascript(s_->web, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
  ViewState& state() { return *s_; }

private:
  std::unique_ptr<ViewState> s_;
  std::function<void(WebKitView*)> gone_;
  std::function<void(ViewState&)> place_;
};

class WebKitWebViewService final : public WebViewService {
public:
  explicit WebKitWebViewService(WebViewHost host) : host_(std::move(host)) {}

  std::unique_ptr<WebView> Create(const WebViewOptions& options, WebViewCallbacks callbacks) override {
    auto s = std::make_unique<ViewState>();
    s->callbacks = std::move(callbacks);
    s->content = webkit_user_content_manager_new();
    g_signal_connect(s->content, "script-message-received::lanebeat", G_CALLBACK(OnScriptMessage), s.get());
    webkit_user_content_manager_register_script_message_handler(s->content, "lanebeat");
    s->web = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(s->content));
    WebKitSettings* settings = webkit_web_view_get_settings(s->web);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    if (!options.userAgent.empty()) webkit_settings_set_user_agent(settings, options.userAgent.c_str());
    GdkRGBA background{1.0, 1.0, 1.0, options.transparent ? 0.0 : 1.0};
    webkit_web_view_set_background_color(s->web, &background);
    g_signal_connect(s->web, "load-changed", G_CALLBACK(OnLoadChanged), s.get());
    g_signal_connect(s->web, "load-failed", G_CALLBACK(OnLoadFailed), s.get());
    g_signal_connect(s->web, "decide-policy", G_CALLBACK(OnDecidePolicy), s.get());

    s->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(s->window), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(s->window), TRUE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(s->window), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(s->window), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(s->window), GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_title(GTK_WINDOW(s->window), "Lanebeat");
    // The game window keeps the focus: a page that took it would pause the game under it (the
    // game pauses in the background), and the page needs only the pointer.
    gtk_window_set_accept_focus(GTK_WINDOW(s->window), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(s->window), FALSE);
    // Closing it from the desktop would leave the game holding a dead view: it is hidden instead.
    g_signal_connect(s->window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    gtk_container_add(GTK_CONTAINER(s->window), GTK_WIDGET(s->web));
    // The page may be made as small as the game window leaves it: no minimum of its own.
    gtk_widget_set_size_request(GTK_WIDGET(s->web), 1, 1);
    auto view = std::make_unique<WebKitView>(
        std::move(s), [this](WebKitView* v) { Forget(v); }, [this](ViewState& v) { Place(v); });
    views_.push_back(view.get());
    Place(view->state());
    return view;
  }

  void Pump() override {
    // Careful: a view may be destroyed by a callback below; the list is read again for each.
    views_.erase(std::remove_if(views_.begin(), views_.end(), [](WebKitView* v) { return v == nullptr; }),
                 views_.end());
    for (WebKitView* v : views_)
      if (v && v->state().visible) Place(v->state());
    for (int i = 0; i < 200 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    for (std::size_t i = 0; i < views_.size(); ++i) {
      while (views_[i] && !views_[i]->state().reports.empty()) {
        ViewState& s = views_[i]->state();
        Report r = std::move(s.reports.front());
        s.reports.pop_front();
        Deliver(s.callbacks, r);
      }
    }
  }

  void Forget(WebKitView* v) { std::replace(views_.begin(), views_.end(), v, static_cast<WebKitView*>(nullptr)); }

private:
  static void Deliver(const WebViewCallbacks& cb, const Report& r) {
    switch (r.kind) {
      case Report::Kind::Message:
        if (cb.fromScript) cb.fromScript(r.text, r.url);
        break;
      case Report::Kind::Error:
        if (cb.error) cb.error(r.text);
        break;
      case Report::Kind::Started:
        if (cb.started) cb.started(r.text);
        break;
      case Report::Kind::Loaded:
        if (cb.loaded) cb.loaded(r.text);
        break;
    }
  }

  /// Moves the view's window over the game window, inside the margins and the screen; hides it
  /// while no room is left. Asked every frame: the game window may have moved or changed size.
  void Place(ViewState& s) {
    ViewRect window;
    int dw = 0, dh = 0;
    if (!host_.windowRect || !host_.windowRect(window.x, window.y, window.width, window.height)) return;
    if (host_.drawableSize) host_.drawableSize(dw, dh);
    ViewRect screen;
    gdk_window_get_geometry(gdk_get_default_root_window(), &screen.x, &screen.y, &screen.width, &screen.height);
    const ViewRect r = PlaceWebView(window, dw, dh, {s.left, s.top, s.right, s.bottom}, screen);
    const bool room = !r.empty();
    if (!room) {
      if (gtk_widget_get_visible(s.window)) gtk_widget_hide(s.window);
      s.placed = {};
      return;
    }
    if (s.visible && !gtk_widget_get_visible(s.window)) gtk_widget_show_all(s.window);
    // A window manager may have placed the window itself (on map, say): where it really is
    // counts, not only where it was last sent.
    ViewRect actual;
    gtk_window_get_position(GTK_WINDOW(s.window), &actual.x, &actual.y);
    gtk_window_get_size(GTK_WINDOW(s.window), &actual.width, &actual.height);
    if (r == s.placed && r == actual) return;
    s.placed = r;
    gtk_window_move(GTK_WINDOW(s.window), r.x, r.y);
    gtk_window_resize(GTK_WINDOW(s.window), r.width, r.height);
  }

  WebViewHost host_;
  std::vector<WebKitView*> views_;
};

}  // namespace
}  // namespace lb

extern "C" __attribute__((visibility("default"))) lb::WebViewService* LanebeatCreateWebKitService(
    const lb::WebViewHost* host) {
  // The game's own window is SDL's on X11; the page's window must be on the same server.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    if (host && host->log) host->log(true, "webview: GTK cannot open the display; no web view");
    return nullptr;
  }
  return new lb::WebKitWebViewService(host ? *host : lb::WebViewHost{});
}
