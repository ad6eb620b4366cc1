// The canvas's output and the polygon shapes of the sprite toolkit.
#include "engine/SpritesCanvas.h"

namespace lb::sprites {

Canvas::Canvas(int pixels)
    : n_(pixels), unit_(100.0f / float(pixels)), pixels_(std::size_t(pixels) * std::size_t(pixels)) {}

SpriteImage Canvas::Finish() const {
  SpriteImage out;
  out.width = out.height = n_;
  out.rgba.resize(pixels_.size() * 4);
  auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const Rgba& p = pixels_[i];
    // Straight alpha: a fully transparent pixel keeps white so that filtering at edges and the
    // Image's tint never pull in a dark fringe.
    Rgba c = p.a > 1e-6f ? Rgba(Vec(p.r, p.g) / p.a, p.b / p.a, p.a) : Rgba(1.0f, 1.0f, 1.0f, 0.0f);
    out.rgba[i * 4 + 0] = byte(c.r);
    out.rgba[i * 4 + 1] = byte(c.g);
    out.rgba[i * 4 + 2] = byte(c.b);
    out.rgba[i * 4 + 3] = byte(c.a);
  }
  return out;
}

Polygon::Polygon(std::vector<Vec> points) {
  for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i, ++i) {
    Vec along = points[j] - points[i];
    edges_.push_back({points[i], along, 1.0f / glm::dot(along, along)});
  }
}

float Polygon::operator()(Vec p) const {
  // Distance to the nearest edge; the sign flips once per edge crossed by a ray to the right.
  float d = glm::dot(p - edges_[0].from, p - edges_[0].from);
  float s = 1.0f;
  for (const Edge& e : edges_) {
    Vec w = p - e.from;
    Vec b = w - e.along * std::clamp(glm::dot(w, e.along) * e.invLength2, 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    float toY = e.from.y + e.along.y;
    bool c0 = p.y >= e.from.y, c1 = p.y<toY, c2 = e.along.x * w.y> e.along.y * w.x;
    if ((c0 && c1 && c2) || (!c0 && !c1 && !c2)) s = -s;
  }
  return s * std::sqrt(d);
}

Polygon Star(Vec c, float outer, float inner, int points) {
  std::vector<Vec> v;
  for (int i = 0; i < points * 2; ++i) {
    float angle = -90.0f + 180.0f * float(i) / float(points);
    v.push_back(Polar(c, i % 2 == 0 ? outer : inner, angle));
  }
  return Polygon(std::move(v));
}

}  // namespace lb::sprites
