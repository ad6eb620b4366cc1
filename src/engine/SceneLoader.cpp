// Scenes and templates from JSON, and cloning. An object in data:
//   {"name": "Coin", "tag": "Untagged", "layer": "Default", "active": true,
//    "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],
//    "components": [{"type": "Coin", "enabled": true, "value": 1}], "children": [ ... ]}
// or {"instance": "coin", ...overrides of name, tag, layer, active, pose} for a template copy.
// References inside a file are resolved after the whole file is built; the new objects are
// then woken, top-level objects in file order, each parent before its children.
// Damaged data (a wrong type, a reference that resolves to nothing, an unknown component, a
// template that contains itself, nesting past kMaxObjectDepth) fails the whole load: nothing of
// it wakes, and one log line names the file, the object and the first problem.
#include "engine/RoutineScheduler.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/World.h"

#include <algorithm>

namespace lb {

namespace {
/// Objects nested deeper than this (templates' trees included) fail the load.
constexpr int kMaxObjectDepth = 100;
/// Templates that instance templates, this many files deep at most.
constexpr std::size_t kMaxTemplateChain = 32;

JsonLimits AssetJsonLimits() {
  JsonLimits limits;
  limits.comments = true;
  return limits;
}

std::string PathOf(const GameObject* o) {
  std::string path = o->name();
  for (const Transform* p = o->transform()->parent(); p; p = p->parent()) path = p->gameObject()->name() + "/" + path;
  return path;
}

int Height(const GameObject* o) {
  int below = 0;
  for (const Transform* t : o->transform()->children()) below = std::max(below, Height(t->gameObject()));
  return below + 1;
}
}  // namespace

class SceneLoader final : public LoadContext {
public:
  /// `baseDepth`: how deep the tree being built is placed (a template first loaded where it is
  /// instanced), so nesting across files is capped while it is built, not only after.
  SceneLoader(World& world, std::string file, std::string templateName = {}, int baseDepth = 0)
      : world_(world), file_(std::move(file)), templateName_(std::move(templateName)), baseDepth_(baseDepth) {}

  void ResolveLater(std::string path, RefApply apply) override {
    fixups_.push_back({std::move(path), std::move(apply), Location()});
  }
  GameObject* Template(std::string_view name) override { return TemplateFor(name, -1); }
  void TemplateLater(std::string name, RefApply apply) override {
    templateFixups_.push_back({std::move(name), std::move(apply), Location()});
  }
  int LayerByName(std::string_view name) override { return world_.LayerByName(name); }
  void Problem(std::string_view what) override { FailAt(Location(), what); }

  /// Keeps the first problem only: later ones often follow from it.
  void FailAt(const std::string& location, std::string_view what) {
    if (error_.empty()) error_ = location + ": " + std::string(what);
  }
  /// A problem found in another file (a template this one needs), already a whole line.
  void Adopt(const std::string& line) {
    if (error_.empty()) error_ = line + " (needed by " + Location() + ")";
  }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& file() const { return file_; }
  const std::string& templateName() const { return templateName_; }

  void SetWhere(std::string where) { where_ = std::move(where); }
  std::string Location() const { return where_.empty() ? file_ : file_ + ": " + where_; }

  /// The master copy of template `name`, placed `depth` levels down in this file's tree (-1 for
  /// a field's reference); on failure this load fails, naming why.
  GameObject* TemplateFor(std::string_view name, int depth);
  int baseDepth() const { return baseDepth_; }
  static void ApplyObjectProperties(GameObject* o, const nlohmann::json& data, SceneLoader& loader, World& world);
  std::vector<GameObject*> roots;

  struct Fixup {
    std::string path;
    RefApply apply;
    std::string location;
  };
  /// A reference from a template loaded while this one was still being built, to this one.
  void AddOwnFixup(Fixup f) { ownFixups_.push_back(std::move(f)); }
  void ApplyOwnFixups(GameObject* root) {
    for (Fixup& f : ownFixups_)
      if (std::string p = f.apply(root); !p.empty()) FailAt(f.location, p);
    ownFixups_.clear();
  }

  void ResolveAll() {
    for (Fixup& f : fixups_) {
      if (failed()) return;
      GameObject* target = Lookup(f.path);
      if (!target) FailAt(f.location, "no object at path " + f.path);
      else if (std::string p = f.apply(target); !p.empty()) FailAt(f.location, "{\"ref\": \"" + f.path + "\"}: " + p);
    }
    fixups_.clear();
    // Templates last: loading one may load others, which is safe once this file is registered.
    std::vector<Fixup> templates;
    templates.swap(templateFixups_);
    for (Fixup& f : templates) {
      if (failed()) return;
      // Careful: a template still being built further up the stack is applied when it registers.
      if (SceneLoader* builder = world_.TemplateBeingBuilt(f.path)) {
        builder->AddOwnFixup(std::move(f));
        continue;
      }
      SetWhere(f.location.substr(std::min(f.location.size(), file_.size() + 2)));
      GameObject* target = TemplateFor(f.path, -1);
      if (!target) continue;
      if (std::string p = f.apply(target); !p.empty()) FailAt(f.location, "{\"template\": \"" + f.path + "\"}: " + p);
    }
  }

private:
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
  std::string templateName_;
  int baseDepth_ = 0;
  std::string where_;
  std::string error_;
  std::vector<Fixup> fixups_;
  std::vector<Fixup> templateFixups_;
  std::vector<Fixup> ownFixups_;
};

GameObject* SceneLoader::TemplateFor(std::string_view name, int depth) {
  World::TemplateLoad load = world_.LoadTemplate(name, depth >= 0 ? baseDepth_ + depth : 0);
  if (load.root) return load.root;
  if (!load.line.empty()) Adopt(load.line);
  else Problem(load.problem);
  return nullptr;
}

void SceneLoader::ApplyObjectProperties(GameObject* o, const nlohmann::json& data, SceneLoader& loader, World& world) {
  const auto text = [&](const char* key, void (GameObject::*set)(std::string)) {
    auto it = data.find(key);
    if (it == data.end()) return;
    if (it->is_string()) (o->*set)(it->get<std::string>());
    else loader.Problem(std::string(key) + " must be a string");
  };
  text("name", &GameObject::SetName);
  text("tag", &GameObject::SetTag);
  if (auto it = data.find("layer"); it != data.end()) {
    int layer = it->is_string() ? world.LayerByName(it->get<std::string>())
                                : (it->is_number_integer() && detail::NumberFits<int>(*it) ? it->get<int>() : -1);
    if (layer < 0 || layer > 31) loader.Problem("unknown layer " + it->dump().substr(0, 80));
    else o->SetLayer(layer);
  }
  if (auto it = data.find("active"); it != data.end()) {
    if (it->is_boolean()) o->activeSelf_ = it->get<bool>();
    else loader.Problem("active must be true or false");
  }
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

GameObject* World::BuildObject(const nlohmann::json& data, Transform* parent, SceneLoader& loader, bool isTemplate,
                               int depth) {
  if (loader.failed()) return nullptr;
  if (!data.is_object()) {
    loader.Problem("an object entry must be a JSON object");
    return nullptr;
  }
  if (loader.baseDepth() + depth >= kMaxObjectDepth) {
    loader.Problem("objects are nested deeper than " + std::to_string(kMaxObjectDepth) + " levels" +
                   (loader.baseDepth() > 0 ? " where this template is placed" : ""));
    return nullptr;
  }
  GameObject* o = nullptr;
  if (auto inst = data.find("instance"); inst != data.end()) {
    if (!inst->is_string()) {
      loader.Problem("instance must be a template name");
      return nullptr;
    }
    GameObject* tpl = loader.TemplateFor(inst->get<std::string>(), depth);
    if (!tpl) return nullptr;
    if (loader.baseDepth() + depth + Height(tpl) > kMaxObjectDepth) {
      loader.Problem("objects are nested deeper than " + std::to_string(kMaxObjectDepth) + " levels with template '" +
                     inst->get<std::string>() + "'");
      return nullptr;
    }
    o = CloneTree(tpl, parent);
    if (isTemplate) MarkTemplate(o);
  } else {
    const auto name = data.find("name");
    o = NewObject(name != data.end() && name->is_string() ? name->get<std::string>() : std::string("GameObject"));
    o->isTemplate_ = isTemplate;
    o->transform_.parent_ = parent;
    if (parent) parent->children_.push_back(&o->transform_);
  }
  loader.SetWhere(PathOf(o));
  SceneLoader::ApplyObjectProperties(o, data, loader, *this);
  const std::string path = PathOf(o);
  loader.SetWhere(path);
  if (auto comps = data.find("components"); comps != data.end()) {
    if (!comps->is_array()) loader.Problem("components must be an array");
    for (const auto& cd : comps->is_array() ? *comps : nlohmann::json::array()) {
      if (loader.failed()) break;
      const auto typeField = cd.is_object() ? cd.find("type") : cd.end();
      const std::string typeName = cd.is_object() && typeField != cd.end() && typeField->is_string()
                                       ? typeField->get<std::string>()
                                       : std::string();
      const ComponentType* type = ComponentRegistry::Global().Find(typeName);
      if (!type || !type->create) {
        loader.Problem(cd.is_object() ? "unknown component type '" + typeName + "'"
                                      : std::string("a component entry must be a JSON object"));
        break;
      }
      auto c = type->create();
      c->gameObject_ = o;
      if (auto enabled = cd.find("enabled"); enabled != cd.end()) {
        if (enabled->is_boolean()) c->enabled_ = enabled->get<bool>();
        else loader.Problem(typeName + ".enabled must be true or false");
      }
      for (const auto& [key, value] : cd.items()) {
        if (key == "type" || key == "enabled") continue;
        const FieldInfo* f = type->Field(key);
        if (!f) {
          // Left over from an older version of the class, most likely: harmless.
          Log::Warning(loader.Location(), ": ", typeName, " has no field '", key, "'");
          continue;
        }
        loader.SetWhere(path + ": " + typeName + "." + key);
        f->load(*c, value, loader);
      }
      loader.SetWhere(path);
      o->components_.push_back(std::move(c));
    }
  }
  if (auto children = data.find("children"); children != data.end()) {
    if (!children->is_array()) loader.Problem("children must be an array");
    else
      for (const auto& cd : *children) {
        if (loader.failed()) break;
        BuildObject(cd, &o->transform_, loader, isTemplate, depth + 1);
        loader.SetWhere(path);
      }
  }
  return o;
}

void World::MarkTemplate(GameObject* o) {
  o->isTemplate_ = true;
  // A clone registered its components for updates; a master copy must not run.
  for (auto& c : o->components_) Unregister(c.get());
  for (Transform* t : o->transform_.children_) MarkTemplate(t->gameObject());
}

GameObject* World::CloneTree(const GameObject* original, Transform* parent) {
  // Every original object (scene object, transform, component) beside its copy, in copying
  // order; a tree is a handful to a few hundred objects, so a sorted array beats a tree map.
  std::vector<std::pair<Object*, Object*>> map;
  std::vector<Component*> copies;
  // Pass 1: copy objects and field values.
  auto copy = [&](auto& self, const GameObject* src, Transform* dstParent) -> GameObject* {
    GameObject* o = NewObject(src->name_);
    o->tag_ = src->tag_;
    o->layer_ = src->layer_;
    o->activeSelf_ = src->activeSelf_;
    o->transform_.localPosition_ = src->transform_.localPosition_;
    o->transform_.localRotation_ = src->transform_.localRotation_;
    o->transform_.localScale_ = src->transform_.localScale_;
    o->transform_.parent_ = dstParent;
    if (dstParent) dstParent->children_.push_back(&o->transform_);
    map.emplace_back(const_cast<GameObject*>(src), o);
    map.emplace_back(const_cast<Transform*>(&src->transform_), &o->transform_);
    o->components_.reserve(src->components_.size());
    for (const auto& sc : src->components_) {
      const ComponentType& type = sc->Type();
      if (!type.create) continue;
      auto c = type.create();
      c->gameObject_ = o;
      c->enabled_ = sc->enabled_;
      for (const FieldInfo& f : type.fields) f.copy(*c, *sc);
      map.emplace_back(sc.get(), c.get());
      copies.push_back(c.get());
      o->components_.push_back(std::move(c));
    }
    for (const Transform* child : src->transform_.children_) self(self, child->gameObject(), &o->transform_);
    return o;
  };
  GameObject* root = copy(copy, original, parent);
  // Pass 2: references that pointed inside the original now point inside the copy. Each
  // component's fields are remapped on their own, so the order they are taken in is free.
  // Which references to the original's own root stay on it is the field's rule (FieldTraits<Ref>).
  using Entry = std::pair<Object*, Object*>;
  std::sort(map.begin(), map.end(), [](const Entry& a, const Entry& b) { return std::less<>{}(a.first, b.first); });
  const RefRemap remap = [&map](Object* target) -> Object* {
    auto it = std::lower_bound(map.begin(), map.end(), target,
                               [](const Entry& e, Object* t) { return std::less<>{}(e.first, t); });
    return it == map.end() || it->first != target ? nullptr : it->second;
  };
  for (Component* c : copies)
    for (const FieldInfo& f : c->Type().fields) f.remap(*c, remap);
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
  GameObject* o = CloneTree(original, parent);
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

JsonResult World::ReadJson(const std::string& folder, std::string_view name) {
  const std::string rel = folder + "/" + std::string(name) + ".json";
  auto path = FindAsset(rel);
  if (!path) {
    JsonResult r;
    r.error = "no " + rel + " in the assets folders";
    return r;
  }
  JsonResult r = ReadJsonFile(*path, AssetJsonLimits());
  if (!r) r.error = rel + " " + r.error;
  return r;
}

SceneLoader* World::TemplateBeingBuilt(std::string_view name) const {
  if (templates_.find(name) != templates_.end()) return nullptr;
  for (SceneLoader* l : templateLoaders_)
    if (l->templateName() == name) return l;
  return nullptr;
}

World::TemplateLoad World::LoadTemplate(std::string_view name, int baseDepth) {
  TemplateLoad load;
  if (auto it = templates_.find(name); it != templates_.end()) {
    load.root = it->second;
    return load;
  }
  if (TemplateBeingBuilt(name)) {
    std::string chain;
    bool inCycle = false;
    for (SceneLoader* l : templateLoaders_) {
      inCycle = inCycle || l->templateName() == name;
      if (inCycle) chain += "'" + l->templateName() + "' > ";
    }
    load.problem = templateLoaders_.back()->templateName() == name
                       ? "template '" + std::string(name) + "' contains itself"
                       : "templates " + chain + "'" + std::string(name) + "' contain each other";
    return load;
  }
  if (templateLoaders_.size() >= kMaxTemplateChain) {
    load.problem = "templates instance templates more than " + std::to_string(kMaxTemplateChain) + " files deep";
    return load;
  }
  JsonResult data = ReadJson("templates", name);
  if (!data) {
    load.problem = "no template '" + std::string(name) + "' (" + data.error + ")";
    return load;
  }
  load.root = BuildTemplate(std::string(name), *data.value, load.line, baseDepth);
  return load;
}

GameObject* World::Template(std::string_view name) {
  TemplateLoad load = LoadTemplate(name);
  if (!load.root) Log::Error(load.line.empty() ? load.problem : load.line);
  return load.root;
}

GameObject* World::AddTemplate(std::string name, const nlohmann::json& data) {
  std::string error;
  GameObject* root = BuildTemplate(std::move(name), data, error);
  if (!root) Log::Error(error);
  return root;
}

GameObject* World::AddTemplateText(std::string name, std::string_view text) {
  JsonResult data = ParseJson(text, AssetJsonLimits());
  if (!data) {
    Log::Error("templates/", name, ".json ", data.error);
    return nullptr;
  }
  return AddTemplate(std::move(name), *data.value);
}

GameObject* World::BuildTemplate(std::string name, const nlohmann::json& data, std::string& error, int baseDepth) {
  SceneLoader loader(*this, "templates/" + name + ".json", name, baseDepth);
  templateLoaders_.push_back(&loader);
  GameObject* root = BuildObject(data, nullptr, loader, true, 0);
  GameObject* replaced = nullptr;
  if (root && !loader.failed()) {
    loader.roots.push_back(root);
    if (auto it = templates_.find(name); it != templates_.end()) replaced = it->second;
    // Registered before its references resolve, so a template naming itself finds itself.
    templates_[name] = root;
    loader.ApplyOwnFixups(root);
    loader.ResolveAll();
  }
  templateLoaders_.pop_back();
  if (!loader.failed() && root) {
    if (replaced) DeleteTemplate(replaced);
    return root;
  }
  error = loader.failed() ? loader.error() : loader.file() + ": nothing to build";
  if (root) {
    if (replaced) templates_[name] = replaced;
    else if (auto it = templates_.find(name); it != templates_.end() && it->second == root) templates_.erase(it);
    DeleteTemplate(root);
  }
  return nullptr;
}

void World::LoadScene(std::string name) { pendingScene_ = std::move(name); }

bool World::LoadSceneNow(const std::string& name) {
  JsonResult data = ReadJson("scenes", name);
  if (!data) {
    Log::Error(data.error);
    return false;
  }
  return LoadSceneData(name, *data.value);
}

bool World::LoadSceneText(const std::string& name, std::string_view text) {
  JsonResult data = ParseJson(text, AssetJsonLimits());
  if (!data) {
    Log::Error("scenes/", name, ".json ", data.error);
    return false;
  }
  return LoadSceneData(name, *data.value);
}

void World::SetSceneCheck(std::string name, SceneCheck check) {
  if (check) sceneChecks_[std::move(name)] = std::move(check);
  else sceneChecks_.erase(name);
}

void World::UnloadScene() {
  const std::vector<GameObject*> roots = roots_;
  for (GameObject* r : roots)
    if (!r->dontDestroyOnLoad_) DestroyTree(r);
}

bool World::LoadSceneData(const std::string& name, const nlohmann::json& data) {
  SceneLoader loader(*this, "scenes/" + name + ".json");
  const auto found = data.is_object() ? data.find("objects") : data.end();
  if (found == data.end() || !found->is_array()) loader.Problem("no \"objects\" array");
  else
    for (const auto& od : *found) {
      if (GameObject* o = BuildObject(od, nullptr, loader, false, 0)) loader.roots.push_back(o);
      loader.SetWhere({});
    }
  if (!loader.failed()) loader.ResolveAll();
  if (!loader.failed())
    if (auto check = sceneChecks_.find(name); check != sceneChecks_.end())
      if (SceneProblem p = check->second(loader.roots); !p.problem.empty()) {
        loader.SetWhere(p.object);
        loader.Problem(p.problem);
      }
  if (loader.failed()) {
    // Nothing of it woke: the objects go without callbacks, and the current scene stays.
    for (GameObject* o : loader.roots) DestroyTree(o);
    Log::Error(loader.error());
    return false;
  }
  // The old scene goes once the new one is known to be whole.
  UnloadScene();
  sceneName_ = name;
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
