// The frames of WebFrames.h. The page's script keeps each frame's element and a queue of what
// happened to it (loads, failures, messages); Pump reads the queue once a frame, so every
// callback arrives from Pump on the main thread, as the interface promises.
#include "backends/web/WebFrames.h"

#include "platform/Log.h"

#include <emscripten.h>

#include <cstdlib>

namespace lb {

// clang-format off
EM_JS(void, lb_frame_create, (int id, int transparent), {
  Module.lbFrames = Module.lbFrames || {};
  var f = document.createElement('iframe');
  f.style.cssText = 'position:fixed;border:0;display:none;z-index:10;background:' + (transparent ? 'transparent' : '#fff');
  f.setAttribute('allow', "");
  var state = { element: f, origin: "", href: "", shown: "", queue: [] };
  Module.lbFrames[id] = state;
  f.addEventListener('load', function () {
    if (!state.href) return;  // the empty page a new frame starts with
    // A page of our own origin gets the channel it would have in the app's web view.
    try {
      var w = f.contentWindow;
      if (w && w.location.origin === location.origin && !w.webkit) {
        var send = function (t) {
          window.postMessage({ lanebeatFrame: id, text: String(t), href: w.location.href }, location.origin);
        };
        w.webkit = { messageHandlers: { lanebeat: { postMessage: send } } };
      }
    } catch (e) { /* another origin: it posts to us itself */ }
    state.queue.push(['loaded', state.shown]);
  });
  f.addEventListener('error', function () { state.queue.push(['error', 'the page could not be loaded']); });
  document.body.appendChild(f);
  if (!Module.lbFrameListener) {
    Module.lbFrameListener = function (event) {
      for (var key in Module.lbFrames) {
        var s = Module.lbFrames[key];
        if (!s.element.contentWindow || event.source !== s.element.contentWindow) continue;
        // Only the origin the frame was sent to speaks for it; a page it was led to does not.
        if (event.origin !== s.origin) return;
        var d = event.data;
        var text = (d && typeof d === 'object' && typeof d.text === 'string') ? d.text : (typeof d === 'string' ? d : null);
        if (text !== null) s.queue.push(['message', text]);
        return;
      }
      // Our own frames post through the parent window itself (the channel set up above).
      var d2 = event.data;
      if (event.origin === location.origin && event.source === window && d2 && typeof d2 === 'object' &&
          typeof d2.lanebeatFrame === 'number' && Module.lbFrames[d2.lanebeatFrame]) {
        var own = Module.lbFrames[d2.lanebeatFrame];
        // A page the frame was led to by a link speaks with its own address, which the game refuses.
        if (own.origin !== location.origin) return;
        if (d2.href === own.href) own.queue.push(['message', String(d2.text)]);
        else own.queue.push(['stray', String(d2.href) + '\n' + String(d2.text)]);
      }
    };
    window.addEventListener('message', Module.lbFrameListener);
  }
});
EM_JS(void, lb_frame_destroy, (int id), {
  var s = Module.lbFrames && Module.lbFrames[id];
  if (!s) return;
  s.element.remove();
  delete Module.lbFrames[id];
});
EM_JS(void, lb_frame_load, (int id, const char* address, const char* shown), {
  var s = Module.lbFrames[id];
  var url = new URL(UTF8ToString(address), location.href);
  s.origin = url.origin;
  s.href = url.href;
  s.shown = UTF8ToString(shown);
  s.queue.push(['started', s.shown]);
  s.element.src = url.href;
});
EM_JS(void, lb_frame_place, (int id, int left, int top, int right, int bottom, int visible), {
  var s = Module.lbFrames[id];
  var canvas = Module.canvas;
  var box = canvas.getBoundingClientRect();
  // Margins come in the canvas's drawing pixels; the frame is placed in CSS pixels.
  var k = canvas.width > 0 ? box.width / canvas.width : 1;
  var st = s.element.style;
  st.left = (box.left + left * k) + 'px';
  st.top = (box.top + top * k) + 'px';
  st.width = Math.max(0, box.width - (left + right) * k) + 'px';
  st.height = Math.max(0, box.height - (top + bottom) * k) + 'px';
  st.display = visible ? 'block' : 'none';
});
EM_JS(int, lb_frame_eval, (int id, const char* script), {
  var s = Module.lbFrames[id];
  try {
    s.element.contentWindow.eval(UTF8ToString(script));
    return 1;
  } catch (e) { return 0; }
});
EM_JS(char*, lb_frame_next, (int id), {
  var s = Module.lbFrames[id];
  if (!s || s.queue.length === 0) return 0;
  var e = s.queue.shift();
  return stringToNewUTF8(e[0] + '\n' + e[1]);
});
// clang-format on

struct WebFrameService::Frame {
  int id = 0;
  WebViewCallbacks callbacks;
  std::string loaded;  // the address the game asked for, as the callbacks report it
  int margins[4] = {0, 0, 0, 0};
  bool visible = false;
  bool open = true;
  void Place() const { lb_frame_place(id, margins[0], margins[1], margins[2], margins[3], visible ? 1 : 0); }
};

namespace {

class WebFrameView final : public WebView {
public:
  WebFrameView(std::shared_ptr<WebFrameService::Frame> frame, const WebFrameService& service)
      : frame_(std::move(frame)), service_(service) {}
  ~WebFrameView() override {
    frame_->open = false;
    lb_frame_destroy(frame_->id);
  }
  void SetMargins(int left, int top, int right, int bottom) override {
    frame_->margins[0] = left;
    frame_->margins[1] = top;
    frame_->margins[2] = right;
    frame_->margins[3] = bottom;
    frame_->Place();
  }
  void SetVisibility(bool visible) override {
    frame_->visible = visible;
    frame_->Place();
  }
  void LoadURL(const std::string& url) override {
    const std::string address = service_.FrameAddress(url);
    if (address.empty()) {
      Log::Warning("web view: ", url.substr(0, 200), " cannot be shown in the page");
      if (frame_->callbacks.error) frame_->callbacks.error("the address cannot be shown in the page");
      return;
    }
    frame_->loaded = url;
    lb_frame_load(frame_->id, address.c_str(), url.c_str());
  }
  void EvaluateJS(const std::string& script) override {
    // Only a page of the game's own origin can be scripted from outside it.
    if (!lb_frame_eval(frame_->id, script.c_str())) Log::Debug("web view: the page cannot be scripted from the game");
  }

private:
  std::shared_ptr<WebFrameService::Frame> frame_;
  const WebFrameService& service_;
};

}  // namespace

WebFrameService::WebFrameService(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {
  while (!dataFolder_.empty() && dataFolder_.back() == '/') dataFolder_.pop_back();
}

WebFrameService::~WebFrameService() = default;

std::unique_ptr<WebView> WebFrameService::Create(const WebViewOptions& options, WebViewCallbacks callbacks) {
  static int nextId = 1;
  auto frame = std::make_shared<Frame>();
  frame->id = nextId++;
  frame->callbacks = std::move(callbacks);
  lb_frame_create(frame->id, options.transparent ? 1 : 0);
  frames_.push_back(frame);
  return std::make_unique<WebFrameView>(frame, *this);
}

std::string WebFrameService::FrameAddress(const std::string& url) const {
  if (url.starts_with("http://") || url.starts_with("https://")) return url;
  const std::string prefix = "file://" + dataFolder_ + "/";
  if (dataFolder_.empty() || !url.starts_with(prefix)) return {};
  const std::string relative = url.substr(prefix.size());
  // The copy in the data folder stands for the page the build put beside index.html.
  if (relative.empty() || relative.find("..") != std::string::npos || relative.find(':') != std::string::npos)
    return {};
  return relative;
}

void WebFrameService::Pump() {
  for (std::size_t i = 0; i < frames_.size();) {
    std::shared_ptr<Frame> frame = frames_[i];
    if (!frame->open) {
      frames_.erase(frames_.begin() + std::ptrdiff_t(i));
      continue;
    }
    ++i;
    // The game may move the canvas (a turn of the phone): the frame follows it.
    frame->Place();
    while (frame->open) {
      char* raw = lb_frame_next(frame->id);
      if (!raw) break;
      const std::string entry(raw);
      std::free(raw);
      const std::size_t cut = entry.find('\n');
      const std::string kind = entry.substr(0, cut), text = entry.substr(cut + 1);
      const WebViewCallbacks& cb = frame->callbacks;
      if (kind == "message" && cb.fromScript) cb.fromScript(text, frame->loaded);
      else if (kind == "stray" && cb.fromScript)
        cb.fromScript(text.substr(text.find('\n') + 1), text.substr(0, text.find('\n')));
      else if (kind == "loaded" && cb.loaded) cb.loaded(text);
      else if (kind == "started" && cb.started) cb.started(text);
      else if (kind == "error" && cb.error) cb.error(text);
    }
  }
}

}  // namespace lb
