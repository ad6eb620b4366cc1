// The page's side of WebPage.h, in JavaScript through EM_JS. The persistent folder is mounted
// on IndexedDB by the page's start-up script (page/pre.js) before main() runs.
#include "backends/web/WebPage.h"

#include <emscripten.h>

#include <cstdlib>

namespace lb::web {

namespace {

// A string from JavaScript, handed over in malloc'd memory.
std::string Take(char* text) {
  // The scripts return 0 for "nothing", which becomes an empty string. Any other pointer is owned
  // here and freed once its text is copied.
  if (!text) return {};
  std::string out(text);
  std::free(text);
  return out;
}

}  // namespace

// clang-format off
EM_JS(char*, lb_page_origin, (), {
  if (typeof location === 'undefined' || !location.origin || location.origin === 'null') return 0;
  return stringToNewUTF8(location.origin);
});
EM_JS(int, lb_secure_context, (), { return (typeof window !== 'undefined' && window.isSecureContext) ? 1 : 0; });
// The typeof test lets this answer 0, not hidden, where there is no document, as under Node.
EM_JS(int, lb_page_hidden, (), { return (typeof document !== 'undefined' && document.hidden) ? 1 : 0; });
// Writes its results through the two pointers. HEAP32 is indexed in 4-byte units, so a byte
// address is shifted by 2: 4096 becomes index 1024. Both sizes are rounded and kept at 1 or more.
EM_JS(void, lb_viewport_size, (int* w, int* h), {
  var v = window.visualViewport;
  HEAP32[w >> 2] = Math.max(1, Math.round(v ? v.width : window.innerWidth));
  HEAP32[h >> 2] = Math.max(1, Math.round(v ? v.height : window.innerHeight));
});
// Falls back to 1 when the browser gives no ratio.
EM_JS(double, lb_pixel_ratio, (), { return window.devicePixelRatio || 1; });
EM_JS(double, lb_ms_since_request, (), { return performance.now(); });
// The hooks on Module belong to the page's scripts and are optional: without this one, or the two
// for syncing below, the call does nothing and no sync counts as pending.
EM_JS(void, lb_first_frame, (), { if (Module.lbFirstFrame) Module.lbFirstFrame(); });
EM_JS(void, lb_sync_folder, (), { if (Module.lbSync) Module.lbSync(); });
EM_JS(int, lb_sync_pending, (), { return Module.lbSyncPending ? (Module.lbSyncPending() ? 1 : 0) : 0; });
EM_JS(char*, lb_notification_permission, (), {
  if (typeof Notification === 'undefined') return stringToNewUTF8('unsupported');
  return stringToNewUTF8(Notification.permission);
});
// Arms a single listener for the next tap. `Module.lbAskNotify` stays set after that tap, so the
// question is put at most once per page load, and later calls return early.
EM_JS(void, lb_request_notifications, (), {
  if (typeof Notification === 'undefined' || Notification.permission !== 'default' || Module.lbAskNotify) return;
  Module.lbAskNotify = function () {
    // Removal needs the same function and the same capture flag as the registration, or the
    // listener would stay and ask on each tap.
    document.removeEventListener('pointerup', Module.lbAskNotify, true);
    try { Notification.requestPermission(); } catch (e) { console.warn('notifications: ' + e); }
  };
  document.addEventListener('pointerup', Module.lbAskNotify, true);
});
EM_JS(int, lb_show_notification, (const char* title, const char* body), {
  if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return 0;
  try {
    // A return of 1 means that the browser accepted the notification, not that the player saw it.
    new Notification(UTF8ToString(title), { body: UTF8ToString(body), icon: 'icon-192.png' });
    return 1;
  } catch (e) {
    return 0;  // some phones show notifications only from a service worker
  }
});
EM_JS(int, lb_open_tab, (const char* address), {
  var w = window.open(UTF8ToString(address), '_blank', 'noopener,noreferrer');
  return w === null ? 0 : 1;
});
EM_JS(void, lb_want_keyboard, (int want), {
  var k = Module.lbKeys;
  if (!k) {
    // Built on the first call and kept for the page's life, so the listeners below are added once.
    // `typed` gathers input until lb_take_typed empties it.
    k = Module.lbKeys = { typed: "", wanted: false, input: document.createElement('input') };
    var input = k.input;
    input.type = 'text';
    input.autocomplete = 'off';
    input.setAttribute('autocapitalize', 'off');
    input.setAttribute('aria-hidden', 'true');
    // Large enough that phones do not zoom into it, invisible, and never under a finger.
    input.style.cssText = 'position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;font-size:16px;border:0;padding:0';
    document.body.appendChild(input);
    // The field is emptied after each input, so each event brings only new text: "a" then "b"
    // gathers "ab". With nothing left in it to delete, a backspace has to be caught as a key
    // below.
    input.addEventListener('input', function () { k.typed += input.value; input.value = ""; });
    // The keys typed here are the field's alone: SDL's own keyboard would take them twice.
    var own = function (e) {
      e.stopPropagation();
      if (e.type !== 'keydown') return;
      // Codes 8 and 13 are the '\b' and '\r' that TakeTyped promises. Only keydown adds them, so
      // one press is not counted again on keyup.
      if (e.key === 'Backspace') { k.typed += String.fromCharCode(8); e.preventDefault(); }
      if (e.key === 'Enter') { k.typed += String.fromCharCode(13); e.preventDefault(); }
    };
    ['keydown', 'keypress', 'keyup'].forEach(function (t) { input.addEventListener(t, own); });
    // Stays registered for good and checks `wanted` on each touch, so the field regains focus if a
    // tap took it away while a prompt is open, and is left alone otherwise.
    document.addEventListener('touchend', function () { if (k.wanted && document.activeElement !== input) input.focus(); }, true);
  }
  k.wanted = !!want;
  if (want) k.input.focus(); else k.input.blur();
});
// Reading also empties the buffer, so no text is delivered twice. There is no `lbKeys` before the
// first lb_want_keyboard, which counts as nothing typed.
EM_JS(char*, lb_take_typed, (), {
  var k = Module.lbKeys;
  if (!k || k.typed === "") return 0;
  var text = k.typed;
  k.typed = "";
  return stringToNewUTF8(text);
});
// Asks with an empty PNG file, since a browser may share text yet refuse files; canShare opens
// nothing.
EM_JS(int, lb_can_share_files, (), {
  if (!navigator.share || !navigator.canShare || typeof File === 'undefined') return 0;
  try {
    return navigator.canShare({ files: [new File([""], 'x.png', { type: 'image/png' })] }) ? 1 : 0;
  } catch (e) { return 0; }
});
// The PNG is copied out of the program's memory first, because the share goes on after this call
// returns and the caller's buffer may be gone by then. Setting the result to -1 drops one left
// from an earlier share.
EM_JS(void, lb_share_picture, (const unsigned char* png, int size, const char* name, const char* text), {
  var bytes = HEAPU8.slice(png, png + size);
  var fileName = UTF8ToString(name), words = UTF8ToString(text);
  var blob = new Blob([bytes], { type: 'image/png' });
  Module.lbShareResult = -1;
  var file = (typeof File !== 'undefined') ? new File([blob], fileName, { type: 'image/png' }) : null;
  if (file && navigator.share && navigator.canShare && navigator.canShare({ files: [file] })) {
    // The result is set later, when the sheet closes: 2 when shared, 0 when the player dismissed
    // it (AbortError), 1 for other errors.
    navigator.share({ files: [file], text: words }).then(
      function () { Module.lbShareResult = 2; },
      function (e) { Module.lbShareResult = (e && e.name === 'AbortError') ? 0 : 1; });
    return;
  }
  // No share sheet (or not for files): the picture is downloaded, which is done at once.
  var url = URL.createObjectURL(blob);
  var a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  Module.lbShareResult = 2;
});
// Hands a result out once: after a finished share the first call gives 2 and the next gives -1.
EM_JS(int, lb_take_share_result, (), {
  var r = (Module.lbShareResult === undefined) ? -1 : Module.lbShareResult;
  if (r >= 0) Module.lbShareResult = undefined;
  return r;
});
// clang-format on

std::string PageOrigin() { return Take(lb_page_origin()); }
bool SecureContext() { return lb_secure_context() != 0; }
bool PageHidden() { return lb_page_hidden() != 0; }
glm::ivec2 ViewportSize() {
  // Locals will do, as the script fills them before it returns.
  int w = 0, h = 0;
  lb_viewport_size(&w, &h);
  return {w, h};
}
double PixelRatio() { return lb_pixel_ratio(); }
double MsSincePageRequested() { return lb_ms_since_request(); }
void FirstFrameShown() { lb_first_frame(); }
void SyncPersistentFolder() { lb_sync_folder(); }
bool SyncPending() { return lb_sync_pending() != 0; }
std::string NotificationPermission() { return Take(lb_notification_permission()); }
void RequestNotificationPermission() { lb_request_notifications(); }
bool ShowNotification(const std::string& title, const std::string& body) {
  return lb_show_notification(title.c_str(), body.c_str()) != 0;
}
bool OpenInNewTab(const std::string& address) { return lb_open_tab(address.c_str()) != 0; }
void WantKeyboard(bool want) { lb_want_keyboard(want ? 1 : 0); }
std::string TakeTyped() { return Take(lb_take_typed()); }
bool CanShareFiles() { return lb_can_share_files() != 0; }
// `png`, `name` and `text` need to stay valid only during the call; the script copies all three
// before returning.
void SharePicture(std::span<const std::uint8_t> png, const std::string& name, const std::string& text) {
  lb_share_picture(png.data(), int(png.size()), name.c_str(), text.c_str());
}
int TakeShareResult() { return lb_take_share_result(); }

}  // namespace lb::web
