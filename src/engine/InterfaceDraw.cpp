// Drawing of the interface: every enabled canvas in sort order, depth first, each element's
// images and texts in component order, placed, turned and faded as the layout says. Sprite
// textures are rasterised once per sprite and size bucket and kept on the renderer.
#include "platform/Interface.h"

#include "platform/Log.h"
#include "platform/Sprites.h"
#include "platform/Video.h"

#include <algorithm>
#include <iterator>

namespace lb {

namespace {

// The keyboard focus: a ring in the screens' accent (the cyan of the panels' edges and
// headings), in screen pixels whatever the canvas scale, a little outside the button's edge so
// that it reads on a button of any colour.
constexpr glm::vec4 kFocusRingColor{0.2f, 0.85f, 1.0f, 1.0f};
constexpr float kFocusRingWidth = 3.0f;
constexpr float kFocusRingGap = 2.0f;

// Rasterised sizes step by about 1.5x, so a tweened size reuses a handful of textures.
int SizeBucket(float pixels) {
  static constexpr int kSteps[] = {16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024, 1536, 2048};
  for (int s : kSteps)
    if (pixels <= float(s)) return s;
  return kSteps[std::size(kSteps) - 1];
}

// The largest rectangle of the sprite's shape inside `size`, placed so the pivot stays put.
void FitAspect(glm::vec2 spriteSize, glm::vec2 pivot, glm::vec2& rectMin, glm::vec2& size) {
  if (spriteSize.x <= 0.0f || spriteSize.y <= 0.0f || size.x <= 0.0f || size.y <= 0.0f) return;
  const float aspect = spriteSize.x / spriteSize.y;
  glm::vec2 fitted = size;
  if (size.x / size.y > aspect) fitted.x = size.y * aspect;
  else fitted.y = size.x / aspect;
  rectMin += (size - fitted) * pivot;
  size = fitted;
}

template <class E>
struct AlignName {
  const char* name;
  E value;
  float at;  // the anchor's place across the rectangle, 0..1 from the left or the bottom
};
constexpr AlignName<TextAlign> kHorizontal[] = {
    {"left", TextAlign::Left, 0.0f}, {"center", TextAlign::Center, 0.5f}, {"right", TextAlign::Right, 1.0f}};
constexpr AlignName<TextVAlign> kVertical[] = {
    {"top", TextVAlign::Top, 1.0f}, {"middle", TextVAlign::Middle, 0.5f}, {"bottom", TextVAlign::Bottom, 0.0f}};

// False for an unknown name, which leaves the centred defaults.
template <class E, std::size_t N>
bool ParseAlign(const std::string& name, const AlignName<E> (&table)[N], E& value, float& at) {
  for (const auto& entry : table)
    if (name == entry.name) {
      value = entry.value;
      at = entry.at;
      return true;
    }
  value = table[1].value;
  at = 0.5f;
  return false;
}

}  // namespace

void InterfaceSystem::WarnOnce(const std::string& key, const std::string& line) const {
  if (warned_.insert(key).second) Log::Warning(line);
}

void InterfaceSystem::Draw(Renderer& renderer, bool screenshot) {
  // Texture ids belong to one renderer; another one (a new window) starts an empty cache.
  if (textureOwner_ != &renderer) {
    textures_.clear();
    pictureTextures_.clear();
    textureOwner_ = &renderer;
  }
  // Careful: entries are erased while the map is walked.
  for (auto it = pictureTextures_.begin(); it != pictureTextures_.end();) {
    if (!it->second.picture.expired()) {
      ++it;
      continue;
    }
    if (it->second.texture.id) renderer.DestroyTexture(it->second.texture.id);
    it = pictureTextures_.erase(it);
  }
  // A playing video lies beneath every canvas, so that a screen can put its buttons over it.
  VideoPlayer::DrawAll(world_, renderer, screenshot);
  LayOut(true);
  const Node* focused = nullptr;
  for (const Node& node : nodes_) {
    if (screenshot && !node.frame.inScreenshots) continue;
    DrawNode(renderer, node);
    if (node.object == focused_.Get()) focused = &node;
  }
  // Last, so that neither the button's own children nor its neighbours hide it; a shared
  // picture shows no keyboard focus.
  if (focused && !screenshot) DrawFocusRing(renderer, *focused);
}

void InterfaceSystem::DrawFocusRing(Renderer& renderer, const Node& node) {
  const Placement p = Place(node, node.rectMin, node.size);
  if (p.size.x < 0.5f || p.size.y < 0.5f) return;
  const Image* image = node.object->GetComponent<Image>();
  // A round sprite gets a round ring; a plain rectangle follows its own corners.
  float radius = image ? image->cornerRadius * std::min(p.scale.x, p.scale.y) : 0.0f;
  if (image && image->sprite == "circle") radius = std::min(p.size.x, p.size.y) * 0.5f;
  const float grow = kFocusRingGap + kFocusRingWidth;
  const glm::vec2 size = p.size + glm::vec2(2.0f * grow);
  renderer.DrawRect(p.center - size * 0.5f, size,
                    RectStyle{glm::vec4(kFocusRingColor.r, kFocusRingColor.g, kFocusRingColor.b, 0.0f), radius + grow,
                              kFocusRingWidth, kFocusRingColor},
                    p.degrees);
}

void InterfaceSystem::DrawNode(Renderer& renderer, const Node& node) {
  for (const auto& c : node.object->components()) {
    if (!c->isActiveAndEnabled()) continue;
    // Both classes are final: comparing type records is exact and cheaper than a cast.
    const ComponentType* type = &c->Type();
    if (type == &Image::StaticType()) DrawImage(renderer, node, static_cast<const Image&>(*c));
    else if (type == &Text::StaticType()) DrawText(renderer, node, static_cast<const Text&>(*c));
  }
}

void InterfaceSystem::DrawImage(Renderer& renderer, const Node& node, const Image& image) {
  glm::vec4 color = image.color;
  color.a *= node.alpha;
  if (color.a <= 0.0f) return;
  glm::vec2 rectMin = node.rectMin, size = node.size;
  Placement p = Place(node, rectMin, size);
  if (p.size.x < 0.5f || p.size.y < 0.5f) return;
  SpriteTexture texture;
  if (image.picture && !image.picture->empty()) texture = TextureFor(renderer, image.picture);
  else if (!image.sprite.empty()) texture = TextureFor(renderer, image.sprite, std::max(p.size.x, p.size.y));
  if (texture.id && image.preserveAspect) {
    const RectTransform* rt = node.object->GetComponent<RectTransform>();
    FitAspect(texture.size, rt ? rt->pivot : glm::vec2(0.5f), rectMin, size);
    p = Place(node, rectMin, size);
  }
  const float radius = image.cornerRadius * std::min(p.scale.x, p.scale.y);
  const glm::vec2 topLeft = p.center - p.size * 0.5f;
  if (texture.id) {
    renderer.DrawImage(texture.id, topLeft, p.size, color, radius, glm::vec4(0, 0, 1, 1), p.degrees);
    return;
  }
  // A sprite that cannot be drawn shows as its plain rectangle, so the screen stays usable.
  glm::vec4 outline = image.outlineColor;
  outline.a *= node.alpha;
  const float outlineWidth = image.outlineWidth * std::min(p.scale.x, p.scale.y);
  renderer.DrawRect(topLeft, p.size, RectStyle{color, radius, outlineWidth, outline}, p.degrees);
}

void InterfaceSystem::DrawText(Renderer& renderer, const Node& node, const Text& text) {
  if (text.text.empty()) return;
  TextStyle style;
  style.color = text.color;
  style.color.a *= node.alpha;
  if (style.color.a <= 0.0f) return;
  const Placement p = Place(node, node.rectMin, node.size);
  // Text follows the element's vertical scale; a turned element moves its text, upright.
  style.size = text.fontSize * p.scale.y;
  if (style.size < 0.5f) return;
  glm::vec2 at(0.5f);  // where the anchor sits in the rectangle, 0..1 from the bottom left
  if (!ParseAlign(text.alignment, kHorizontal, style.align, at.x))
    WarnOnce("align:" + text.alignment,
             "interface: text alignment \"" + text.alignment + "\" is not left, center or right; centring");
  if (!ParseAlign(text.verticalAlignment, kVertical, style.valign, at.y))
    WarnOnce("valign:" + text.verticalAlignment,
             "interface: vertical alignment \"" + text.verticalAlignment + "\" is not top, middle or bottom; centring");
  style.outlineWidth = text.outlineWidth * p.scale.y;
  style.outlineColor = text.outlineColor;
  style.outlineColor.a *= node.alpha;
  // Layout offsets run y up, pixels y down.
  style.shadowOffset = glm::vec2(text.shadowOffset.x * p.scale.x, -text.shadowOffset.y * p.scale.y);
  style.shadowColor = text.shadowColor;
  style.shadowColor.a *= node.alpha;
  const glm::vec3 anchor = node.toCanvas * glm::vec3(node.rectMin + node.size * at, 1.0f);
  const glm::vec2 pixel(anchor.x * node.frame.scale, node.frame.height - anchor.y * node.frame.scale);
  renderer.DrawText(text.text, pixel, style);
}

InterfaceSystem::SpriteTexture InterfaceSystem::TextureFor(Renderer& renderer, const std::string& sprite,
                                                           float pixels) {
  const int bucket = SizeBucket(pixels);
  const auto key = std::make_pair(sprite, bucket);
  if (auto it = textures_.find(key); it != textures_.end()) return it->second;
  // A failure is cached too: an unknown name is looked up and logged once, not every frame.
  SpriteTexture t;
  if (std::optional<SpriteImage> image = RasterizeSprite(sprite, bucket)) {
    t.id = renderer.CreateTexture(image->width, image->height, image->rgba);
    t.size = glm::vec2(float(image->width), float(image->height));
    if (!t.id)
      WarnOnce("texture:" + sprite, "interface: the renderer refused the texture of sprite \"" + sprite + "\"");
  } else {
    WarnOnce("sprite:" + sprite, "interface: no sprite named \"" + sprite + "\"; drawing its plain rectangle");
  }
  textures_[key] = t;
  return t;
}

InterfaceSystem::SpriteTexture InterfaceSystem::TextureFor(Renderer& renderer,
                                                           const std::shared_ptr<const RuntimePicture>& picture) {
  PictureTexture& entry = pictureTextures_[picture.get()];
  if (entry.texture.id && entry.stamp == picture->stamp && entry.picture.lock() == picture) return entry.texture;
  const glm::vec2 size(float(picture->width), float(picture->height));
  // The same texture takes new pixels of the same size; another size needs a new one.
  const bool updated = entry.texture.id && entry.texture.size == size &&
                       renderer.UpdateTexture(entry.texture.id, picture->width, picture->height, picture->rgba);
  if (!updated) {
    if (entry.texture.id) renderer.DestroyTexture(entry.texture.id);
    entry.texture.id = renderer.CreateTexture(picture->width, picture->height, picture->rgba);
    entry.texture.size = size;
    if (!entry.texture.id) WarnOnce("picture-texture", "interface: the renderer refused a picture's texture");
  }
  entry.picture = picture;
  entry.stamp = picture->stamp;
  return entry.texture;
}

}  // namespace lb
