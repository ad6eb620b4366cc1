// The component registry and the field traits that need the engine (layers, references).
#include "platform/Fields.h"

#include "platform/GameObject.h"
#include "platform/Log.h"

namespace lb {

// Finds component types, fields and methods by name, and reads layer masks and asset paths from
// JSON. A value of the wrong kind is reported through the load context and leaves the field as it
// was, so loading can go on. Lookups return null when nothing matches.
const FieldInfo* ComponentType::Field(std::string_view fieldName) const {
  for (const FieldInfo& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

const MethodInfo* ComponentType::Method(std::string_view methodName) const {
  for (const MethodInfo& m : methods)
    if (m.name == methodName) return &m;
  return nullptr;
}

ComponentRegistry& ComponentRegistry::Global() {
  static ComponentRegistry registry;
  return registry;
}

// Only the address is kept, so the type must outlive its use through the registry; a second type
// of the same name replaces the first.
void ComponentRegistry::Add(const ComponentType& type) { types_[type.name] = &type; }

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second;
}

namespace {
/// The offending value as written, cut short: a problem line stays one readable line.
std::string Shown(const nlohmann::json& j) {
  // Escaping to ASCII means the cut below cannot split a character, and invalid UTF-8 is replaced
  // instead of throwing. A 100-character dump becomes 77 characters plus three dots, 80 in all.
  std::string text = j.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  if (text.size() > 80) text = text.substr(0, 77) + "...";
  return text;
}
}  // namespace

void detail::FieldProblem(LoadContext& ctx, const char* expected, const nlohmann::json& got) {
  ctx.Problem(std::string("expected ") + expected + ", got " + Shown(got));
}

void detail::RefProblem(LoadContext& ctx, const nlohmann::json& j) {
  ctx.Problem("expected {\"ref\": path}, {\"template\": name} or null, got " + Shown(j));
}

// True for a template's root object or a component on it. A child inside a template gives false,
// and so does a Transform, even the root's own.
bool detail::NamesTemplate(const Object* target) {
  const GameObject* o = dynamic_cast<const GameObject*>(target);
  if (!o)
    if (auto* c = dynamic_cast<const Component*>(target); c && !dynamic_cast<const Transform*>(c)) o = c->gameObject();
  return o && o->isTemplate() && !o->transform()->parent();
}

nlohmann::json detail::DumpRef(const Object* target) {
  if (!target) return nullptr;
  if (auto* o = dynamic_cast<const GameObject*>(target)) return {{"object", o->name()}};
  if (auto* c = dynamic_cast<const Component*>(target))
    return {{"object", c->gameObject()->name()}, {"component", c->Type().name}};
  return nullptr;
}

void FieldTraits<LayerMask>::Load(LayerMask& v, const nlohmann::json& j, LoadContext& ctx) {
  if (j.is_number_integer()) {
    // The range is checked first because the conversion does not: 4294967296 would silently become
    // 0.
    if (!detail::NumberFits<uint32_t>(j)) return detail::FieldProblem(ctx, "a layer mask of 32 bits", j);
    v.value = j.get<uint32_t>();
    return;
  }
  if (!j.is_array()) return detail::FieldProblem(ctx, "a layer mask (number or list of layer names)", j);
  // Entries gather in a local mask that replaces the field at the end, even if each one was
  // rejected. For example, [0, 3, 40] reports 40 and stores 1 + 8 = 9.
  LayerMask mask;
  for (const auto& e : j) {
    // An entry that is neither a string nor a fitting integer becomes -1, so the range check below
    // rejects it too, before the shift could go past 31 bits.
    const int layer = e.is_string() ? ctx.LayerByName(e.get<std::string>())
                                    : (e.is_number_integer() && detail::NumberFits<int>(e) ? e.get<int>() : -1);
    if (layer < 0 || layer > 31) {
      ctx.Problem("unknown layer " + Shown(e));
      continue;
    }
    mask.value |= 1u << layer;
  }
  v = mask;
}

void FieldTraits<AssetPath>::Load(AssetPath& v, const nlohmann::json& j, LoadContext& ctx) {
  if (j.is_null()) {
    v.path.clear();
  } else if (j.is_object() && j.contains("asset") && j["asset"].is_string()) {
    v.path = j["asset"].get<std::string>();
  } else if (j.is_string()) {
    v.path = j.get<std::string>();
  } else {
    detail::FieldProblem(ctx, "{\"asset\": path}", j);
  }
}

}  // namespace lb
