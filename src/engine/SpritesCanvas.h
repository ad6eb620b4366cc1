// The sprite rasteriser's toolkit: signed-distance shapes on a 100 x 100 design grid (y down,
// centre (50, 50)), combinators, and a canvas that fills a shape with analytic anti-aliasing
// (coverage from the distance, one pixel wide). Regions far from a shape's edge are decided from
// one sample, so only the pixels along the edge evaluate the shape.
#pragma once

#include "platform/Sprites.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace lb::sprites {

using Vec = glm::vec2;
using Rgba = glm::vec4;  // straight alpha, 0..1

constexpr float kPi = 3.14159265358979f;
inline float Radians(float degrees) { return degrees * kPi / 180.0f; }
/// The point at `degrees` on a circle; 0 is to the right and angles turn clockwise on screen.
inline Vec Polar(Vec c, float r, float degrees) {
  return c + r * Vec(std::cos(Radians(degrees)), std::sin(Radians(degrees)));
}
inline Vec Rotate(Vec p, float degrees) {
  float c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// ---- Shapes: each is a callable Vec -> signed distance in design units (negative inside) ----

inline auto Circle(Vec c, float r) {
  return [=](Vec p) { return glm::length(p - c) - r; };
}
/// A box centred at `c` with half extents `half`, corners rounded by `radius`.
inline auto Box(Vec c, Vec half, float radius = 0.0f) {
  return [=](Vec p) {
    Vec q = glm::abs(p - c) - half + radius;
    return glm::length(glm::max(q, Vec(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
  };
}
/// A box spanning [x0, x1] x [y0, y1].
inline auto BoxSpan(float x0, float y0, float x1, float y1, float radius = 0.0f) {
  return Box({(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}, {(x1 - x0) * 0.5f, (y1 - y0) * 0.5f}, radius);
}
/// A stroke from a to b of width w with round caps.
inline auto Segment(Vec a, Vec b, float w) {
  return [=](Vec p) {
    Vec pa = p - a, ba = b - a;
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - w * 0.5f;
  };
}
/// An ellipse with radii `r`, turned by `degrees`; approximate distance, exact on the axes.
inline auto Ellipse(Vec c, Vec r, float degrees) {
  return [=](Vec p) {
    Vec q = Rotate(p - c, -degrees);
    return (glm::length(q / r) - 1.0f) * std::min(r.x, r.y);
  };
}
/// A closed polygon (any winding, simple).
class Polygon {
public:
  Polygon(std::initializer_list<Vec> points) : Polygon(std::vector<Vec>(points)) {}
  explicit Polygon(std::vector<Vec> points);
  float operator()(Vec p) const;

private:
  struct Edge {
    Vec from, along;   // along: to the previous vertex
    float invLength2;  // 1 / |along|^2, kept because the edge loop runs once per edge pixel
  };
  std::vector<Edge> edges_;
};
/// A stroke of width w along the circle (c, r) from `fromDeg` clockwise through `sweepDeg`,
/// with round caps.
inline auto Arc(Vec c, float r, float fromDeg, float sweepDeg, float w) {
  Vec a = Polar(c, r, fromDeg), b = Polar(c, r, fromDeg + sweepDeg);
  return [=](Vec p) {
    Vec d = p - c;
    float angle = std::atan2(d.y, d.x) * 180.0f / kPi;
    float rel = std::fmod(angle - fromDeg + 720.0f, 360.0f);
    float dist = rel <= sweepDeg ? std::abs(glm::length(d) - r) : std::min(glm::length(p - a), glm::length(p - b));
    return dist - w * 0.5f;
  };
}
/// A regular star of `points` tips, outer radius `outer`, inner radius `inner`, a tip at the top.
Polygon Star(Vec c, float outer, float inner, int points = 5);

// ---- Combinators ----

template <class A, class B>
auto Union(A a, B b) {
  return [=](Vec p) { return std::min(a(p), b(p)); };
}
template <class A, class B, class... R>
auto Union(A a, B b, R... rest) {
  return Union(Union(a, b), rest...);
}
template <class A, class B>
auto Subtract(A a, B b) {
  return [=](Vec p) { return std::max(a(p), -b(p)); };
}
template <class A, class B>
auto Intersect(A a, B b) {
  return [=](Vec p) { return std::max(a(p), b(p)); };
}
/// Grows a shape by r (rounds its corners).
template <class A>
auto Grow(A a, float r) {
  return [=](Vec p) { return a(p) - r; };
}
/// The band of width w just inside a shape's edge (an outline that keeps the outer size).
template <class A>
auto InnerStroke(A a, float w) {
  return [=](Vec p) { return std::abs(a(p) + w * 0.5f) - w * 0.5f; };
}
template <class A>
auto Offset(A a, Vec by) {
  return [=](Vec p) { return a(p - by); };
}

// ---- The canvas ----

class Canvas {
public:
  explicit Canvas(int pixels);
  int pixels() const { return n_; }

  /// Paints `shape` in a flat colour, over what is there.
  template <class Shape>
  void Fill(const Shape& shape, Rgba color) {
    Cover(shape, [&](float cover, Vec) { Blend(cover, color); });
  }
  /// Paints `shape` with a colour that depends on the design-grid position.
  template <class Shape, class Paint>
  void FillPaint(const Shape& shape, const Paint& paint) {
    Cover(shape, [&](float cover, Vec p) { Blend(cover, paint(p)); });
  }
  /// Clears `shape` to transparent (holes and gaps in white icons).
  template <class Shape>
  void Erase(const Shape& shape) {
    Cover(shape, [&](float cover, Vec) { *at_ *= 1.0f - cover; });
  }
  /// Paints every pixel with `color` at the alpha `field(p)` gives (soft, non-shape drawings).
  template <class Field>
  void FillField(const Field& field, Rgba color) {
    for (int y = 0; y < n_; ++y)
      for (int x = 0; x < n_; ++x) {
        at_ = &pixels_[std::size_t(y) * std::size_t(n_) + std::size_t(x)];
        Blend(std::clamp(field(Centre(x, y)), 0.0f, 1.0f), color);
      }
  }
  /// The RGBA8 image, straight alpha.
  SpriteImage Finish() const;

private:
  static constexpr int kTile = 32;
  Vec Centre(int x, int y) const { return {(float(x) + 0.5f) * unit_, (float(y) + 0.5f) * unit_}; }
  // Source-over in premultiplied form.
  void Blend(float cover, Rgba c) {
    float a = c.a * cover;
    *at_ = Rgba(c.r * a, c.g * a, c.b * a, a) + *at_ * (1.0f - a);
  }
  template <class Shape, class Apply>
  void Cover(const Shape& shape, const Apply& apply);
  template <class Shape, class Apply>
  void CoverRegion(const Shape& shape, const Apply& apply, int x0, int y0, int x1, int y1);
  template <class Apply>
  void Span(int x0, int y0, int x1, int y1, float cover, const Apply& apply) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        at_ = &pixels_[std::size_t(y) * std::size_t(n_) + std::size_t(x)];
        apply(cover, Centre(x, y));
      }
  }

  int n_;
  float unit_;                // design units per pixel
  std::vector<Rgba> pixels_;  // premultiplied
  Rgba* at_ = nullptr;
};

template <class Shape, class Apply>
void Canvas::Cover(const Shape& shape, const Apply& apply) {
  for (int ty = 0; ty < n_; ty += kTile)
    for (int tx = 0; tx < n_; tx += kTile)
      CoverRegion(shape, apply, tx, ty, std::min(tx + kTile, n_), std::min(ty + kTile, n_));
}

template <class Shape, class Apply>
void Canvas::CoverRegion(const Shape& shape, const Apply& apply, int x0, int y0, int x1, int y1) {
  const float perUnit = 1.0f / unit_;
  // A region whose centre is farther than its half diagonal (plus the one-pixel ramp) from the
  // edge is wholly outside or inside. Union and cut give distances that never overestimate, so
  // the test stays safe for combined shapes. Regions across the edge split in four down to 4 px.
  const float w = float(x1 - x0), h = float(y1 - y0);
  const float reach = 0.5f * std::sqrt(w * w + h * h) + 1.0f;
  float d = shape(Vec(float(x0 + x1) * 0.5f, float(y0 + y1) * 0.5f) * unit_) * perUnit;
  if (d > reach) return;
  if (d < -reach) return Span(x0, y0, x1, y1, 1.0f, apply);
  if (x1 - x0 > 4 || y1 - y0 > 4) {
    int mx = (x0 + x1 + 1) / 2, my = (y0 + y1 + 1) / 2;
    CoverRegion(shape, apply, x0, y0, mx, my);
    if (mx < x1) CoverRegion(shape, apply, mx, y0, x1, my);
    if (my < y1) CoverRegion(shape, apply, x0, my, mx, y1);
    if (mx < x1 && my < y1) CoverRegion(shape, apply, mx, my, x1, y1);
    return;
  }
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Vec p = Centre(x, y);
      float cover = std::clamp(0.5f - shape(p) * perUnit, 0.0f, 1.0f);
      if (cover <= 0.0f) continue;
      at_ = &pixels_[std::size_t(y) * std::size_t(n_) + std::size_t(x)];
      apply(cover, p);
    }
}

/// One named drawing: it paints onto a fresh transparent canvas.
struct Drawing {
  std::string_view name;
  void (*draw)(Canvas&);
};
/// The line icons of the menus (white, tinted by the Image).
const std::vector<Drawing>& IconDrawings();
/// The coloured items (coin, gift, star, cup) and the plain soft shapes.
const std::vector<Drawing>& ItemDrawings();
/// The ranking screen's cups, badge and avatar faces (coloured).
const std::vector<Drawing>& RankingDrawings();

}  // namespace lb::sprites
