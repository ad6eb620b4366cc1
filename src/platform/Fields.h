// Type information of components: the list of data fields (drives scene loading, cloning and
// debugging) and the list of operations that buttons and data may call by name. Each class
// lists them once:
//   static void Fields(lb::FieldList<GameManager>& f) { f("targetFrameRate", &GameManager::targetFrameRate); }
//   static void Methods(lb::MethodList<UIManager>& m) { m("StartGame", &UIManager::StartGame); }
#pragma once

#include "platform/Object.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lb {

class Component;
class GameObject;
class Transform;

/// A set of layers, 32 bits. In data: a number, or a list of layer names.
struct LayerMask {
  uint32_t value = 0;
  bool Contains(int layer) const { return (value >> layer) & 1u; }
  friend bool operator==(const LayerMask&, const LayerMask&) = default;
};

/// A path of an asset under the assets folder ("audio/jump.ogg"). In data: {"asset": "..."}.
struct AssetPath {
  std::string path;
  bool empty() const { return path.empty(); }
  friend bool operator==(const AssetPath&, const AssetPath&) = default;
};

/// Remaps references while a tree is cloned: original object -> its copy, or nullptr.
using RefRemap = std::function<Object*(Object*)>;

/// What the loader offers a field while it reads scene data. A reference is applied once its
/// target is known; `apply` returns what was wrong with the target (empty: it fits).
using RefApply = std::function<std::string(GameObject*)>;

class LoadContext {
public:
  virtual ~LoadContext() = default;
  /// Calls `apply` with the object at `path` ("Root/Child") once the whole file is built; a path
  /// that names no object fails the load.
  virtual void ResolveLater(std::string path, RefApply apply) = 0;
  /// The master copy of a template by name, or nullptr (the load then fails).
  virtual GameObject* Template(std::string_view name) = 0;
  /// Calls `apply` with the master copy of template `name` once the whole file is built and
  /// registered, so a template may name itself or a template that names it.
  virtual void TemplateLater(std::string name, RefApply apply) = 0;
  /// Layer number by name, or -1.
  virtual int LayerByName(std::string_view name) = 0;
  /// Reports damaged data where the loader stands; the load fails and names the first problem.
  virtual void Problem(std::string_view what) = 0;
};

/// How one type of field is read, remapped and written. Specialise for further types.
template <class T, class Enable = void>
struct FieldTraits;

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const nlohmann::json&, LoadContext&)> load;
  std::function<void(Component&, const Component&)> copy;
  std::function<void(Component&, const RefRemap&)> remap;
  std::function<nlohmann::json(const Component&)> dump;
};

template <class C>
class FieldList {
public:
  explicit FieldList(std::vector<FieldInfo>& out) : out_(out) {}
  /// A member of a base class of C (a collider's isTrigger) is listed the same way.
  template <class M, class B>
    requires(!std::is_same_v<B, C> && std::is_base_of_v<B, C>)
  FieldList& operator()(const char* name, M B::*member) {
    M C::*own = member;
    return (*this)(name, own);
  }
  template <class M>
  FieldList& operator()(const char* name, M C::*member) {
    FieldInfo f;
    f.name = name;
    f.load = [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
      FieldTraits<M>::Load(static_cast<C&>(c).*member, j, ctx);
    };
    f.copy = [member](Component& dst, const Component& src) {
      static_cast<C&>(dst).*member = static_cast<const C&>(src).*member;
    };
    f.remap = [member](Component& c, const RefRemap& map) { FieldTraits<M>::Remap(static_cast<C&>(c).*member, map); };
    f.dump = [member](const Component& c) { return FieldTraits<M>::Dump(static_cast<const C&>(c).*member); };
    out_.push_back(std::move(f));
    return *this;
  }

private:
  std::vector<FieldInfo>& out_;
};

/// An operation callable by name, with no argument or one argument from data.
struct MethodInfo {
  std::string name;
  std::function<void(Component&, const nlohmann::json& arg)> call;
};

template <class C>
class MethodList {
public:
  explicit MethodList(std::vector<MethodInfo>& out) : out_(out) {}
  MethodList& operator()(const char* name, void (C::*fn)()) {
    out_.push_back({name, [fn](Component& c, const nlohmann::json&) { (static_cast<C&>(c).*fn)(); }});
    return *this;
  }
  template <class A>
  MethodList& operator()(const char* name, void (C::*fn)(A)) {
    using Arg = std::decay_t<A>;
    out_.push_back({name, [fn](Component& c, const nlohmann::json& arg) {
                      Arg value{};
                      if (!arg.is_null()) {
                        try {
                          value = arg.get<Arg>();
                        } catch (const nlohmann::json::exception&) {
                          // A wrong argument type falls back to the default value.
                        }
                      }
                      (static_cast<C&>(c).*fn)(value);
                    }});
    return *this;
  }

private:
  std::vector<MethodInfo>& out_;
};

/// Per-frame callbacks a class overrides; the world calls only those.
enum CallbackBits : uint8_t { kFixedUpdateBit = 1, kUpdateBit = 2, kLateUpdateBit = 4 };

/// Everything the engine knows about one component class.
struct ComponentType {
  std::string name;
  uint8_t callbacks = 0;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  const FieldInfo* Field(std::string_view fieldName) const;
  const MethodInfo* Method(std::string_view methodName) const;
};

template <class C>
ComponentType MakeComponentType(const char* name) {
  ComponentType t;
  t.name = name;
  // A member that the class (or a base between it and Component) declares has that class in
  // its pointer type; an inherited no-op still says Component.
  using Base = Component;
  if constexpr (!std::is_same_v<decltype(&C::FixedUpdate), void (Base::*)()>) t.callbacks |= kFixedUpdateBit;
  if constexpr (!std::is_same_v<decltype(&C::Update), void (Base::*)()>) t.callbacks |= kUpdateBit;
  if constexpr (!std::is_same_v<decltype(&C::LateUpdate), void (Base::*)()>) t.callbacks |= kLateUpdateBit;
  if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
    t.create = [] { return std::unique_ptr<Component>(new C()); };
  if constexpr (requires(FieldList<C> & f) { C::Fields(f); }) {
    FieldList<C> list(t.fields);
    C::Fields(list);
  }
  if constexpr (requires(MethodList<C> & m) { C::Methods(m); }) {
    MethodList<C> list(t.methods);
    C::Methods(list);
  }
  return t;
}

/// Component classes by type name, for scene data. Process-wide; registration is explicit.
class ComponentRegistry {
public:
  static ComponentRegistry& Global();
  template <class C>
  void Add() {
    Add(C::StaticType());
  }
  void Add(const ComponentType& type);
  /// The type registered under `name`, or nullptr.
  const ComponentType* Find(std::string_view name) const;

private:
  std::map<std::string, const ComponentType*, std::less<>> types_;
};

// ---- Field traits of the basic types ----

namespace detail {
void FieldProblem(LoadContext& ctx, const char* expected, const nlohmann::json& got);
/// True when `j` (a number or boolean) converts to V without leaving V's range.
template <class V>
bool NumberFits(const nlohmann::json& j) {
  if (j.is_boolean() || std::is_same_v<V, bool>) return true;
  if constexpr (std::is_same_v<V, bool>) {
    return true;
  } else if constexpr (std::is_integral_v<V>) {
    using L = std::numeric_limits<V>;
    if (j.is_number_unsigned()) return std::in_range<V>(j.get<std::uint64_t>());
    if (j.is_number_integer()) return std::in_range<V>(j.get<std::int64_t>());
    // Bounds that are exact in a double: [min, -min) when signed, (-1, max + 1) when not.
    const double d = j.get<double>();
    if constexpr (std::is_signed_v<V>) return d >= double(L::min()) && d < -double(L::min());
    else return d > -1.0 && d < double(L::max()) + 1.0;
  } else {
    const double d = j.get<double>();
    return d >= double(std::numeric_limits<V>::lowest()) && d <= double(std::numeric_limits<V>::max());
  }
}
template <class V>
void LoadNumber(V& v, const nlohmann::json& j, LoadContext& ctx) {
  if (!j.is_number() && !j.is_boolean()) return FieldProblem(ctx, "a number", j);
  if (!NumberFits<V>(j)) return FieldProblem(ctx, "a number in range", j);
  if constexpr (std::is_same_v<V, bool>) v = j.is_boolean() ? j.get<bool>() : j.get<double>() != 0.0;
  else v = j.get<V>();
}
template <int N>
void LoadFloats(float* out, const nlohmann::json& j, LoadContext& ctx) {
  if (!j.is_array() || j.size() != N) return FieldProblem(ctx, "an array of numbers", j);
  for (int i = 0; i < N; ++i) {
    if (!j[i].is_number() || !NumberFits<float>(j[i])) return FieldProblem(ctx, "an array of numbers", j);
    out[i] = j[i].get<float>();
  }
}
}  // namespace detail

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
  static void Load(T& v, const nlohmann::json& j, LoadContext& ctx) { detail::LoadNumber(v, j, ctx); }
  static void Remap(T&, const RefRemap&) {}
  static nlohmann::json Dump(const T& v) { return v; }
};

/// Enumerations read a number, or a name when the enum has a table `EnumNames(E)`.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static void Load(T& v, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_number_integer() && detail::NumberFits<int>(j)) {
      v = static_cast<T>(j.get<int>());
      return;
    }
    if constexpr (requires { EnumNames(T{}); }) {
      if (j.is_string()) {
        for (const auto& [value, name] : EnumNames(T{}))
          if (j.get<std::string>() == name) {
            v = value;
            return;
          }
      }
    }
    detail::FieldProblem(ctx, "an enumeration value", j);
  }
  static void Remap(T&, const RefRemap&) {}
  static nlohmann::json Dump(const T& v) { return static_cast<int>(v); }
};

template <>
struct FieldTraits<std::string> {
  static void Load(std::string& v, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_string()) v = j.get<std::string>();
    else detail::FieldProblem(ctx, "a string", j);
  }
  static void Remap(std::string&, const RefRemap&) {}
  static nlohmann::json Dump(const std::string& v) { return v; }
};

template <>
struct FieldTraits<glm::vec2> {
  static void Load(glm::vec2& v, const nlohmann::json& j, LoadContext& ctx) { detail::LoadFloats<2>(&v.x, j, ctx); }
  static void Remap(glm::vec2&, const RefRemap&) {}
  static nlohmann::json Dump(const glm::vec2& v) { return {v.x, v.y}; }
};
template <>
struct FieldTraits<glm::vec3> {
  static void Load(glm::vec3& v, const nlohmann::json& j, LoadContext& ctx) { detail::LoadFloats<3>(&v.x, j, ctx); }
  static void Remap(glm::vec3&, const RefRemap&) {}
  static nlohmann::json Dump(const glm::vec3& v) { return {v.x, v.y, v.z}; }
};
template <>
struct FieldTraits<glm::vec4> {
  static void Load(glm::vec4& v, const nlohmann::json& j, LoadContext& ctx) { detail::LoadFloats<4>(&v.x, j, ctx); }
  static void Remap(glm::vec4&, const RefRemap&) {}
  static nlohmann::json Dump(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }
};

template <>
struct FieldTraits<LayerMask> {
  static void Load(LayerMask& v, const nlohmann::json& j, LoadContext& ctx);
  static void Remap(LayerMask&, const RefRemap&) {}
  static nlohmann::json Dump(const LayerMask& v) { return v.value; }
};

template <>
struct FieldTraits<AssetPath> {
  static void Load(AssetPath& v, const nlohmann::json& j, LoadContext& ctx);
  static void Remap(AssetPath&, const RefRemap&) {}
  static nlohmann::json Dump(const AssetPath& v) { return {{"asset", v.path}}; }
};

namespace detail {
/// Finds the referenced target on an object: the object, its transform, or a component.
template <class T>
T* RefTargetOn(GameObject* object);
void RefProblem(LoadContext& ctx, const nlohmann::json& j);
/// Whether `target` is a template's master root (or a component on it).
bool NamesTemplate(const Object* target);
nlohmann::json DumpRef(const Object* target);
/// The kind a reference field holds, for problems ("has no PlaneScript").
template <class T>
std::string RefKindName() {
  if constexpr (requires { T::StaticType(); }) return T::StaticType().name;
  else return "component of the field's type";
}
/// Sets `target` to what `o` offers for T; names the mismatch when `o` has none.
template <class T>
RefApply SetRef(Ref<T>* target) {
  return [target](GameObject* o) -> std::string {
    *target = RefTargetOn<T>(o);
    if (o && !target->Get()) return "it refers to an object with no " + RefKindName<T>();
    return {};
  };
}
}  // namespace detail

/// References: {"ref": "Root/Child"} (an object in the same file, or a component of type T on
/// it), {"template": "coin"} (a template's master copy), or null. In a copy of a tree, a path
/// reference into the tree points into the copy, the tree's root included; a template's root
/// named any other way stays the template. A target without the right component fails the load.
template <class T>
struct FieldTraits<Ref<T>> {
  static void Load(Ref<T>& v, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_null()) {
      v = nullptr;
    } else if (j.is_object() && j.contains("ref") && j["ref"].is_string()) {
      ctx.ResolveLater(j["ref"].get<std::string>(), [target = &v, set = detail::SetRef<T>(&v)](GameObject* o) {
        std::string problem = set(o);
        target->SetFollowsCopies(true);
        return problem;
      });
    } else if (j.is_object() && j.contains("template") && j["template"].is_string()) {
      ctx.TemplateLater(j["template"].get<std::string>(), detail::SetRef<T>(&v));
    } else {
      detail::RefProblem(ctx, j);
    }
  }
  static void Remap(Ref<T>& v, const RefRemap& map) {
    T* t = v.Get();
    // A template's root named as the template (a segment spawning its successor from its own
    // template) stays on the template: a copy of the copy would bring along all it has grown.
    if (!t || (!v.followsCopies() && detail::NamesTemplate(t))) return;
    if (Object* o = map(t)) {
      const bool follows = v.followsCopies();
      v = static_cast<T*>(o);
      v.SetFollowsCopies(follows);
    }
  }
  static nlohmann::json Dump(const Ref<T>& v) { return detail::DumpRef(v.Get()); }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static void Load(std::vector<T>& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_array()) return detail::FieldProblem(ctx, "an array", j);
    v.clear();
    // Reserve first: references resolved later keep pointers into the vector.
    v.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) FieldTraits<T>::Load(v[i], j[i], ctx);
  }
  static void Remap(std::vector<T>& v, const RefRemap& map) {
    for (T& e : v) FieldTraits<T>::Remap(e, map);
  }
  static nlohmann::json Dump(const std::vector<T>& v) {
    nlohmann::json out = nlohmann::json::array();
    for (const T& e : v) out.push_back(FieldTraits<T>::Dump(e));
    return out;
  }
};

template <class T, std::size_t N>
struct FieldTraits<std::array<T, N>> {
  static void Load(std::array<T, N>& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_array() || j.size() != N) return detail::FieldProblem(ctx, "an array of the right length", j);
    for (std::size_t i = 0; i < N; ++i) FieldTraits<T>::Load(v[i], j[i], ctx);
  }
  static void Remap(std::array<T, N>& v, const RefRemap& map) {
    for (T& e : v) FieldTraits<T>::Remap(e, map);
  }
  static nlohmann::json Dump(const std::array<T, N>& v) {
    nlohmann::json out = nlohmann::json::array();
    for (const T& e : v) out.push_back(FieldTraits<T>::Dump(e));
    return out;
  }
};

/// Plain structs with their own `static void Fields(lb::StructFields<S>&)` read as JSON objects.
template <class S>
class StructFields {
public:
  struct Entry {
    std::string name;
    std::function<void(S&, const nlohmann::json&, LoadContext&)> load;
    std::function<void(S&, const RefRemap&)> remap;
    std::function<nlohmann::json(const S&)> dump;
  };
  template <class M>
  StructFields& operator()(const char* name, M S::*member) {
    entries.push_back(
        {name, [member](S& s, const nlohmann::json& j, LoadContext& ctx) { FieldTraits<M>::Load(s.*member, j, ctx); },
         [member](S& s, const RefRemap& map) { FieldTraits<M>::Remap(s.*member, map); },
         [member](const S& s) { return FieldTraits<M>::Dump(s.*member); }});
    return *this;
  }
  std::vector<Entry> entries;
  static const StructFields& Get() {
    static const StructFields list = [] {
      StructFields l;
      S::Fields(l);
      return l;
    }();
    return list;
  }
};

template <class S>
    struct FieldTraits < S,
    std::enable_if_t < std::is_class_v<S>&& requires(StructFields<S>& f) {
  S::Fields(f);
} >> {static void Load(S & v, const nlohmann::json& j,
                       LoadContext& ctx){if (!j.is_object()) return detail::FieldProblem(ctx, "an object", j);
for (const auto& e : StructFields<S>::Get().entries)
  if (auto it = j.find(e.name); it != j.end()) e.load(v, *it, ctx);
}  // namespace lb
static void Remap(S& v, const RefRemap& map) {
  for (const auto& e : StructFields<S>::Get().entries) e.remap(v, map);
}
static nlohmann::json Dump(const S& v) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& e : StructFields<S>::Get().entries) out[e.name] = e.dump(v);
  return out;
}
}
;

}  // namespace lb
