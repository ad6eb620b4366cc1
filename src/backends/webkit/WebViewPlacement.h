// Where the page's window goes over the game window: the game window's client area less the
// page's margins (given in drawable pixels, placed in desktop points), kept inside that area and
// inside the desktop's screen, so that a moved, resized or half off-screen game window never has
// the page over its own bands (the game's buttons) or out where the player cannot reach it.
#pragma once

#include <algorithm>

namespace lb {

/// A rectangle in desktop points: top left corner and size.
struct ViewRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ViewRect&) const = default;
  bool empty() const { return width <= 0 || height <= 0; }
};

struct ViewMargins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

/// The page's rectangle for a game window at `window` whose drawable is `drawableW` by
/// `drawableH` pixels (0: as large as the window), with `margins` in drawable pixels, on a
/// desktop `screen` (empty: unknown, nothing clipped). Empty when no room is left.
inline ViewRect PlaceWebView(const ViewRect& window, int drawableW, int drawableH, const ViewMargins& margins,
                             const ViewRect& screen) {
  if (window.empty()) return {};
  // Margins are in drawable pixels; the desktop places windows in points (a high-density
  // drawable has more pixels than its window has points).
  const double sx = drawableW > 0 ? double(window.width) / drawableW : 1.0;
  const double sy = drawableH > 0 ? double(window.height) / drawableH : 1.0;
  const auto points = [](int pixels, double scale, int side) {
    return std::clamp(int(double(std::max(0, pixels)) * scale + 0.5), 0, side);
  };
  const int left = points(margins.left, sx, window.width), right = points(margins.right, sx, window.width);
  const int top = points(margins.top, sy, window.height), bottom = points(margins.bottom, sy, window.height);
  ViewRect r{window.x + left, window.y + top, window.width - left - right, window.height - top - bottom};
  if (r.empty()) return {};
  if (screen.empty()) return r;
  const int x0 = std::max(r.x, screen.x), y0 = std::max(r.y, screen.y);
  const int x1 = std::min(r.x + r.width, screen.x + screen.width);
  const int y1 = std::min(r.y + r.height, screen.y + screen.height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace lb
