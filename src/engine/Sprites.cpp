// Sprites by name: looks a drawing up in the icon and item tables and rasterises it.
#include "platform/Sprites.h"

#include "engine/SpritesCanvas.h"
#include "platform/Log.h"

namespace lb {
namespace {

// Tables are searched in the order icons, items, ranking and the first match wins, so a name
// repeated in a later table would never be drawn. The pointer stays valid because each table is a
// function-local static.
const sprites::Drawing* FindDrawing(std::string_view name) {
  for (const auto* table : {&sprites::IconDrawings(), &sprites::ItemDrawings(), &sprites::RankingDrawings()})
    for (const sprites::Drawing& d : *table)
      if (d.name == name) return &d;
  return nullptr;
}

}  // namespace

std::optional<SpriteImage> RasterizeSprite(std::string_view name, int pixels) {
  const sprites::Drawing* drawing = FindDrawing(name);
  if (!drawing) return std::nullopt;
  // An unknown name has already returned without a log line; only a bad size warns. Zero would
  // divide by zero in the canvas, and at 4096 its float pixels alone take 4096 * 4096 * 16 bytes,
  // or 256 MiB.
  if (pixels < 1 || pixels > 4096) {
    Log::Warning("sprite ", name, ": size ", pixels, " px is outside 1..4096");
    return std::nullopt;
  }
  sprites::Canvas canvas(pixels);
  drawing->draw(canvas);
  return canvas.Finish();
}

bool HasSprite(std::string_view name) { return FindDrawing(name) != nullptr; }

std::vector<std::string_view> SpriteNames() {
  std::vector<std::string_view> names;
  for (const auto* table : {&sprites::IconDrawings(), &sprites::ItemDrawings(), &sprites::RankingDrawings()})
    for (const sprites::Drawing& d : *table) names.push_back(d.name);
  return names;
}

}  // namespace lb
