// Scenes and templates from JSON, and cloning. An object in data:
//   {"name": "Coin", "tag": "Untagged", "layer": "Default", "active": true,
//    "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],
//    "components": [{"type": "Coin", "enabled": true, "value": 1}], "children": [ ... ]}
// or {"instance": "coin", ...overrides of name, tag, layer, active, pose} for a template copy.
// References inside a file are resolved after the whole file is built; the new objects are
// then woken, top-level objects in file order, each parent before its children.
#include "engine/RoutineScheduler.h"
#include "platform/Log.h"
#include "platform/World.h"

#include <fstream>
#include <sstream>

namespace lb {

class SceneLoader final : public LoadContext {
public:
  SceneLoader(World& world, std::string file) : world_(world), file_(std::move(file)) {}

  void ResolveLater(std::string path, std::function<void(GameObject*)> apply) override {
    fixups_.push_back({std::move(path), std::move(apply), where_});
  }
  GameObject* Template(std::string_view name) override { return world_.Template(name); }
  void TemplateLater(std::string name, std::function<void(GameObject*)> apply) override {
    templateFixups_.push_back({std::move(name), std::move(apply), where_});
  }
  int LayerByName(std::string_view name) override { return world_.LayerByName(name); }
  void Problem(std::string_view what) override { Log::Warning(file_, ": ", where_, ": ", what); }

  void SetWhere(std::string where) { where_ = std::move(where); }
  static void ApplyObjectProperties(GameObject* o, const nlohmann::json& data, SceneLoader& loader, World& world);
  std::vector<GameObject*> roots;

  void ResolveAll() {
    for (Fixup& f : fixups_) {
      GameObject* target = Lookup(f.path);
      if (!target) Log::Warning(file_, ": ", f.where, ": no object at path ", f.path);
      f.apply(target);
    }
    fixups_.clear();
    // Templates last: loading one may load others, which is safe once this file is registered.
    std::vector<Fixup> templates;
    templates.swap(templateFixups_);
    for (Fixup& f : templates) {
      GameObject* target = world_.Template(f.path);
      if (!target) Log::Warning(file_, ": ", f.where, ": no template named ", f.path);
      f.apply(target);
    }
  }

private:
  struct Fixup {
    std::string path;
    std::function<void(GameObject*)> apply;
    std::string where;
  };
  GameObject* Lookup(std::string_view path) {
    const std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (GameObject* r : roots) {
      if (r->name() != first) continue;
      if (slash == std::string_view::npos) return r;
      if (Transform* t = r->transform()->Find(path.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
  }
  World& world_;
  std::string file_;
  std::string where_;
  std::vector<Fixup> fixups_;
  std::vector<Fixup> templateFixups_;
};

void SceneLoader::ApplyObjectProperties(GameObject* o, const nlohmann::json& data, SceneLoader& loader, World& world) {
  if (auto it = data.find("name"); it != data.end() && it->is_string()) o->SetName(it->get<std::string>());
  if (auto it = data.find("tag"); it != data.end() && it->is_string()) o->SetTag(it->get<std::string>());
  if (auto it = data.find("layer"); it != data.end()) {
    int layer = it->is_string() ? world.LayerByName(it->get<std::string>()) : (it->is_number_integer() ? it->get<int>() : -1);
    if (layer < 0 || layer > 31) loader.Problem("unknown layer " + it->dump());
    else o->SetLayer(layer);
  }
  if (auto it = data.find("active"); it != data.end() && it->is_boolean()) o->activeSelf_ = it->get<bool>();
  glm::vec3 v;
  if (auto it = data.find("position"); it != data.end()) {
    v = o->transform()->localPosition();
    FieldTraits<glm::vec3>::Load(v, *it, loader);
    o->transform()->SetLocalPosition(v);
  }
  if (auto it = data.find("rotation"); it != data.end()) {
    v = glm::vec3(0.0f);
    FieldTraits<glm::vec3>::Load(v, *it, loader);
    o->transform()->SetLocalEulerAngles(v);
  }
  if (auto it = data.find("scale"); it != data.end()) {
    v = o->transform()->localScale();
    FieldTraits<glm::vec3>::Load(v, *it, loader);
    o->transform()->SetLocalScale(v);
  }
}

GameObject* World::BuildObject(const nlohmann::json& data, Transform* parent, SceneLoader& loader, bool isTemplate) {
  if (!data.is_object()) {
    loader.Problem("an object entry must be a JSON object");
    return nullptr;
  }
  GameObject* o = nullptr;
  if (auto inst = data.find("instance"); inst != data.end() && inst->is_string()) {
    GameObject* tpl = Template(inst->get<std::string>());
    if (!tpl) return nullptr;
    std::map<Object*, Object*> map;
    o = CloneTree(tpl, parent, map);
    if (isTemplate) MarkTemplate(o);
  } else {
    o = NewObject(data.value("name", std::string("GameObject")));
    o->isTemplate_ = isTemplate;
    o->transform_.parent_ = parent;
    if (parent) parent->children_.push_back(&o->transform_);
  }
  loader.SetWhere(data.value("name", o->name()));
  SceneLoader::ApplyObjectProperties(o, data, loader, *this);
  loader.SetWhere(o->name());
  if (auto comps = data.find("components"); comps != data.end()) {
    if (!comps->is_array()) loader.Problem("components must be an array");
    for (const auto& cd : comps->is_array() ? *comps : nlohmann::json::array()) {
      const std::string typeName = cd.is_object() ? cd.value("type", std::string()) : std::string();
      const ComponentType* type = ComponentRegistry::Global().Find(typeName);
      if (!type || !type->create) {
        loader.Problem("unknown component type '" + typeName + "'");
        continue;
      }
      auto c = type->create();
      c->gameObject_ = o;
      c->enabled_ = cd.value("enabled", true);
      for (const auto& [key, value] : cd.items()) {
        if (key == "type" || key == "enabled") continue;
        const FieldInfo* f = type->Field(key);
        if (!f) {
          loader.Problem(typeName + " has no field '" + key + "'");
          continue;
        }
        loader.SetWhere(o->name() + "." + typeName + "." + key);
        f->load(*c, value, loader);
      }
      loader.SetWhere(o->name());
      o->components_.push_back(std::move(c));
    }
  }
  if (auto children = data.find("children"); children != data.end() && children->is_array())
    for (const auto& cd : *children) BuildObject(cd, &o->transform_, loader, isTemplate);
  return o;
}

void World::MarkTemplate(GameObject* o) {
  o->isTemplate_ = true;
  // A clone registered its components for updates; a master copy must not run.
  for (auto& c : o->components_) Unregister(c.get());
  for (Transform* t : o->transform_.children_) MarkTemplate(t->gameObject());
}

GameObject* World::CloneTree(const GameObject* original, Transform* parent, std::map<Object*, Object*>& map) {
  // Pass 1: copy objects and field values.
  std::function<GameObject*(const GameObject*, Transform*)> copy = [&](const GameObject* src, Transform* dstParent) {
    GameObject* o = NewObject(src->name_);
    o->tag_ = src->tag_;
    o->layer_ = src->layer_;
    o->activeSelf_ = src->activeSelf_;
    o->transform_.localPosition_ = src->transform_.localPosition_;
    o->transform_.localRotation_ = src->transform_.localRotation_;
    o->transform_.localScale_ = src->transform_.localScale_;
    o->transform_.parent_ = dstParent;
    if (dstParent) dstParent->children_.push_back(&o->transform_);
    map[const_cast<GameObject*>(src)] = o;
    map[const_cast<Transform*>(&src->transform_)] = &o->transform_;
    for (const auto& sc : src->components_) {
      const ComponentType& type = sc->Type();
      if (!type.create) continue;
      auto c = type.create();
      c->gameObject_ = o;
      c->enabled_ = sc->enabled_;
      for (const FieldInfo& f : type.fields) f.copy(*c, *sc);
      map[sc.get()] = c.get();
      o->components_.push_back(std::move(c));
    }
    for (const Transform* child : src->transform_.children_) copy(child->gameObject(), &o->transform_);
    return o;
  };
  GameObject* root = copy(original, parent);
  // Pass 2: references that pointed inside the original now point inside the copy.
  // Which references to the original's own root stay on it is the field's rule (FieldTraits<Ref>).
  const RefRemap remap = [&map](Object* target) -> Object* {
    auto it = map.find(target);
    return it == map.end() ? nullptr : it->second;
  };
  for (const auto& [src, dst] : map) {
    auto* c = dynamic_cast<Component*>(dst);
    if (!c || dynamic_cast<Transform*>(c)) continue;
    for (const FieldInfo& f : c->Type().fields) f.remap(*c, remap);
  }
  return root;
}

void World::RegisterTree(GameObject* o) {
  for (auto& c : o->components_) Register(c.get());
  for (Transform* t : o->transform_.children_) RegisterTree(t->gameObject());
}

void World::ActivateNewTree(GameObject* root) {
  // Register every component for updates first, then wake the tree.
  RegisterTree(root);
  Transform* p = root->transform_.parent_;
  if (root->activeSelf_ && (!p || p->gameObject()->activeInHierarchy_)) Activate(root);
}

GameObject* World::Instantiate(const GameObject* original, Transform* parent) {
  return InstantiatePlaced(original, parent, nullptr, nullptr);
}

GameObject* World::Instantiate(const GameObject* original, const glm::vec3& position, const glm::quat& rotation,
                               Transform* parent) {
  return InstantiatePlaced(original, parent, &position, &rotation);
}

GameObject* World::InstantiatePlaced(const GameObject* original, Transform* parent, const glm::vec3* position,
                                     const glm::quat* rotation) {
  if (!original) {
    Log::Warning("Instantiate called with no original");
    return nullptr;
  }
  std::map<Object*, Object*> map;
  GameObject* o = CloneTree(original, parent, map);
  if (!parent) roots_.push_back(o);
  // Placed before it wakes, so its Awake already sees where it stands.
  if (position) o->transform_.SetPosition(*position);
  if (rotation) o->transform_.SetRotation(*rotation);
  ActivateNewTree(o);
  return o;
}

std::optional<std::filesystem::path> World::FindAsset(std::string_view relative) const {
  const std::filesystem::path rel(relative);
  if (rel.is_absolute() || relative.find("..") != std::string_view::npos) {
    Log::Warning("asset path '", relative, "' must be relative and stay inside the assets folder");
    return std::nullopt;
  }
  for (const auto& root : config_.assetRoots) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(root / rel, ec)) return root / rel;
  }
  return std::nullopt;
}

std::optional<nlohmann::json> World::ReadJson(const std::string& folder, std::string_view name) {
  const std::string rel = folder + "/" + std::string(name) + ".json";
  auto path = FindAsset(rel);
  if (!path) {
    Log::Error("no ", rel, " in the assets folders");
    return std::nullopt;
  }
  std::ifstream in(*path);
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json data = nlohmann::json::parse(text.str(), nullptr, false, true);
  if (data.is_discarded()) {
    Log::Error(rel, " is not valid JSON");
    return std::nullopt;
  }
  return data;
}

GameObject* World::Template(std::string_view name) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second;
  auto data = ReadJson("templates", name);
  if (!data) return nullptr;
  return AddTemplate(std::string(name), *data);
}

GameObject* World::AddTemplate(std::string name, const nlohmann::json& data) {
  SceneLoader loader(*this, "templates/" + name);
  GameObject* root = BuildObject(data, nullptr, loader, true);
  if (!root) return nullptr;
  loader.roots.push_back(root);
  if (auto it = templates_.find(name); it != templates_.end()) DeleteTemplate(it->second);
  // Registered before its references resolve, so a template naming itself finds itself.
  templates_[name] = root;
  loader.ResolveAll();
  return root;
}

void World::LoadScene(std::string name) { pendingScene_ = std::move(name); }

bool World::LoadSceneNow(const std::string& name) {
  auto data = ReadJson("scenes", name);
  if (!data) return false;
  return LoadSceneData(name, *data);
}

void World::UnloadScene() {
  const std::vector<GameObject*> roots = roots_;
  for (GameObject* r : roots)
    if (!r->dontDestroyOnLoad_) DestroyTree(r);
}

bool World::LoadSceneData(const std::string& name, const nlohmann::json& data) {
  const auto found = data.is_object() ? data.find("objects") : data.end();
  const nlohmann::json* objects = found != data.end() ? &*found : nullptr;
  if (!objects || !objects->is_array()) {
    Log::Error("scene ", name, " has no \"objects\" array");
    return false;
  }
  UnloadScene();
  sceneName_ = name;
  SceneLoader loader(*this, "scenes/" + name);
  for (const auto& od : *objects) {
    if (GameObject* o = BuildObject(od, nullptr, loader, false)) loader.roots.push_back(o);
  }
  loader.ResolveAll();
  for (GameObject* o : loader.roots) roots_.push_back(o);
  // Announced once built and resolved, before anything in it wakes (and plays, or logs).
  if (hooks_.sceneLoaded) hooks_.sceneLoaded(name);
  // Careful: waking one object may destroy another (a manager already kept from before).
  std::vector<Ref<GameObject>> built(loader.roots.begin(), loader.roots.end());
  for (const Ref<GameObject>& o : built) RegisterTree(o.Get());
  for (const Ref<GameObject>& o : built)
    if (GameObject* g = o.Get(); g && g->activeSelf_) Activate(g);
  return true;
}

}  // namespace lb
