// Layout of the interface: each canvas covers the drawable, each element is placed in its
// parent's rectangle by anchors, pivot and size, then moved, turned and scaled about its pivot
// by its transform. The same steps serve drawing, hit tests and ScreenRect.
#include "platform/Interface.h"

#include "platform/Log.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>

namespace lb {

namespace {

glm::vec2 ToPixels(glm::vec2 canvasPoint, float scale, float height) {
  return {canvasPoint.x * scale, height - canvasPoint.y * scale};
}

const Canvas* LiveCanvas(const GameObject& object) {
  const Canvas* c = object.GetComponent<Canvas>();
  return c && c->isActiveAndEnabled() ? c : nullptr;
}

// The layout's parts of one object, found in one pass. The classes are final, so comparing type
// records is exact and far cheaper than a dynamic_cast per component and per question.
struct LayoutParts {
  const RectTransform* rect = nullptr;
  const Button* button = nullptr;  // enabled and active only
  bool liveCanvas = false;
};

LayoutParts PartsOf(const GameObject& object) {
  LayoutParts p;
  for (const auto& c : object.components()) {
    const ComponentType* type = &c->Type();
    if (type == &RectTransform::StaticType()) {
      if (!p.rect) p.rect = static_cast<const RectTransform*>(c.get());
    } else if (type == &Button::StaticType()) {
      if (!p.button && c->isActiveAndEnabled()) p.button = static_cast<const Button*>(c.get());
    } else if (type == &Canvas::StaticType()) {
      p.liveCanvas = p.liveCanvas || c->isActiveAndEnabled();
    }
  }
  return p;
}

}  // namespace

bool InterfaceSystem::StartCanvas(const Canvas& canvas, Node& root) const {
  const glm::ivec2 screen = world_.ScreenSize();
  if (screen.x <= 0 || screen.y <= 0) return false;
  if (canvas.referenceResolution.x <= 0.0f || canvas.referenceResolution.y <= 0.0f)
    WarnOnce("reference:" + canvas.gameObject()->name(),
             "interface: canvas " + canvas.gameObject()->name() +
                 " has a reference resolution that is not positive; using scale 1");
  root.object = canvas.gameObject();
  root.frame = {canvas.ScaleFactor(screen), float(screen.y), canvas.inScreenshots};
  root.toCanvas = glm::mat3(1.0f);
  root.rectMin = glm::vec2(0.0f);
  root.size = glm::vec2(screen) / root.frame.scale;
  root.alpha = 1.0f;
  return true;
}

InterfaceSystem::Node InterfaceSystem::ChildNode(const Node& parent, GameObject& object, bool pressedLook) const {
  // Without a RectTransform an element stretches over its parent.
  const LayoutParts parts = PartsOf(object);
  const RectTransform* rt = parts.rect;
  const glm::vec2 anchorMin = rt ? rt->anchorMin : glm::vec2(0.0f);
  const glm::vec2 anchorMax = rt ? rt->anchorMax : glm::vec2(1.0f);
  const glm::vec2 pivot = rt ? rt->pivot : glm::vec2(0.5f);
  const glm::vec2 sizeDelta = rt ? rt->sizeDelta : glm::vec2(0.0f);

  const glm::vec2 a0 = parent.rectMin + anchorMin * parent.size;
  const glm::vec2 a1 = parent.rectMin + anchorMax * parent.size;
  Node n;
  n.object = &object;
  n.frame = parent.frame;
  n.alpha = parent.alpha;
  n.size = a1 - a0 + sizeDelta;
  n.rectMin = -pivot * n.size;

  float look = 1.0f;
  if (const Button* b = parts.button) {
    if (!b->interactable) n.alpha *= b->disabledAlpha;
    else if (pressedLook && pressed_.Get() == &object && world_.input().pointerHeld) look = b->pressedScale;
    // The keyboard focus is a ring drawn around the button (InterfaceDraw), not a change of size.
  }
  // The anchored position is the transform's local x,y: the pivot's offset from the point the
  // pivot takes between the anchors.
  const Transform& t = *object.transform();
  const glm::vec2 at = a0 + (a1 - a0) * pivot + glm::vec2(t.localPosition());
  const glm::mat3 turn = glm::mat3_cast(t.localRotation());
  const glm::vec3 scale = t.localScale() * look;
  const glm::vec2 axisX = glm::vec2(turn[0]) * scale.x, axisY = glm::vec2(turn[1]) * scale.y;
  const glm::mat3 local{glm::vec3(axisX, 0.0f), glm::vec3(axisY, 0.0f), glm::vec3(at, 1.0f)};
  n.toCanvas = parent.toCanvas * local;
  return n;
}

void InterfaceSystem::LayOut(bool pressedLook) const {
  nodes_.clear();
  // Canvases draw in rising sort order; a stable sort keeps ties in the order they were enabled.
  std::vector<Canvas*> order = canvases_;
  std::stable_sort(order.begin(), order.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  for (const Canvas* canvas : order) {
    Node root;
    if (!StartCanvas(*canvas, root)) continue;
    nodes_.push_back(root);
    for (Transform* child : root.object->transform()->children()) LayOutTree(child->gameObject(), root, pressedLook);
  }
}

void InterfaceSystem::LayOutTree(GameObject* object, const Node& parent, bool pressedLook) const {
  if (!object->activeInHierarchy()) return;
  // A canvas further down is a screen of its own, laid out from the drawable.
  if (PartsOf(*object).liveCanvas) return;
  const Node node = ChildNode(parent, *object, pressedLook);
  nodes_.push_back(node);
  for (Transform* child : object->transform()->children()) LayOutTree(child->gameObject(), node, pressedLook);
}

InterfaceSystem::Placement InterfaceSystem::Place(const Node& node, glm::vec2 rectMin, glm::vec2 size) const {
  const glm::vec2 axisX(node.toCanvas[0]), axisY(node.toCanvas[1]);
  Placement p;
  p.scale = glm::vec2(glm::length(axisX), glm::length(axisY)) * node.frame.scale;
  p.size = size * p.scale;
  p.degrees = glm::degrees(std::atan2(axisX.y, axisX.x));
  const glm::vec3 centre = node.toCanvas * glm::vec3(rectMin + size * 0.5f, 1.0f);
  p.center = ToPixels(glm::vec2(centre), node.frame.scale, node.frame.height);
  return p;
}

bool InterfaceSystem::Hits(const Node& node, glm::vec2 point) const {
  // Scaled to nothing (a popup before it opens), an element covers no point.
  if (std::abs(glm::determinant(glm::mat2(node.toCanvas))) < 1e-9f) return false;
  const glm::vec2 canvasPoint(point.x / node.frame.scale, (node.frame.height - point.y) / node.frame.scale);
  const glm::vec2 local(glm::inverse(node.toCanvas) * glm::vec3(canvasPoint, 1.0f));
  const glm::vec2 rectMax = node.rectMin + node.size;
  return local.x >= node.rectMin.x && local.y >= node.rectMin.y && local.x <= rectMax.x && local.y <= rectMax.y;
}

PixelRect InterfaceSystem::Bounds(const Node& node) const {
  glm::vec2 lo(INFINITY), hi(-INFINITY);
  const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (glm::vec2 k : corners) {
    const glm::vec3 c = node.toCanvas * glm::vec3(node.rectMin + node.size * k, 1.0f);
    const glm::vec2 px = ToPixels(glm::vec2(c), node.frame.scale, node.frame.height);
    lo = glm::min(lo, px);
    hi = glm::max(hi, px);
  }
  return {lo, hi - lo};
}

std::optional<PixelRect> InterfaceSystem::ScreenRect(const GameObject& object) const {
  if (!object.activeInHierarchy()) return std::nullopt;
  // Up to the nearest enabled canvas, then down again through the same steps as the layout.
  std::vector<GameObject*> chain;
  const Canvas* canvas = nullptr;
  for (const Transform* t = object.transform(); t; t = t->parent()) {
    if ((canvas = LiveCanvas(*t->gameObject()))) break;
    chain.push_back(t->gameObject());
  }
  Node node;
  if (!canvas || !StartCanvas(*canvas, node)) return std::nullopt;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) node = ChildNode(node, **it, false);
  return Bounds(node);
}

}  // namespace lb
