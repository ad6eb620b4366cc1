// What the game asks of the page it runs in: its origin and whether it is a secure context,
// whether it is hidden, the size it offers the canvas (the visual viewport, which shrinks for
// the on-screen keyboard), the persistent data folder's sync to IndexedDB, and the browser's
// notifications, new tabs and share sheet. Main thread only; nothing here blocks.
#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <span>
#include <string>

namespace lb::web {

/// "https://host:port" of the page; empty outside a page (under Node).
std::string PageOrigin();
/// Whether the browser treats the page as a secure context (https, or localhost); only such a
/// page has notifications, the share sheet and install to the home screen.
bool SecureContext();
/// The page is hidden: another tab, the browser in the background, the phone locked.
bool PageHidden();
/// The CSS pixels the page offers the game now (the visual viewport, without the keyboard).
glm::ivec2 ViewportSize();
/// Device pixels per CSS pixel.
double PixelRatio();

/// Milliseconds since the page was requested (the navigation's start).
double MsSincePageRequested();
/// Tells the page the first frame is on the canvas (it takes its loading note away).
void FirstFrameShown();

/// Writes the persistent folder's changes to IndexedDB; a sync under way is followed by one
/// more when it ends, so the last change is always written. Never blocks.
void SyncPersistentFolder();
/// Syncs still under way or asked for (the page waits for them when it is closed).
bool SyncPending();

/// "granted", "denied", "default" (not asked yet) or "unsupported".
std::string NotificationPermission();
/// Asks the player on their next tap (browsers grant the question only inside a gesture).
void RequestNotificationPermission();
/// Shows a notification when the player has allowed them; false otherwise.
bool ShowNotification(const std::string& title, const std::string& body);

/// Opens an http(s) address in a new tab, with no way back into this page; false when refused.
bool OpenInNewTab(const std::string& address);

/// Raises the phone's on-screen keyboard for a text field of the game's (a hidden input the page
/// focuses, now and on the player's next tap, which iOS needs), or lets it go. What is typed
/// there comes from TakeTyped.
void WantKeyboard(bool want);
/// What was typed into the on-screen keyboard since the last call: text, with '\b' for a
/// backspace and '\r' for Enter.
std::string TakeTyped();

/// Whether the browser has a share sheet that takes files.
bool CanShareFiles();
/// Shares `png` (a whole PNG file) with `text` through the share sheet, or, where there is none,
/// offers it as a download named `name`. The result comes later from TakeShareResult.
void SharePicture(std::span<const std::uint8_t> png, const std::string& name, const std::string& text);
/// -1 while a share is under way or none was made, then once: 0 closed, 1 failed, 2 done.
int TakeShareResult();

}  // namespace lb::web
