// A cheap stand-in for dynamic_cast from a component to a component class, for the lookups that
// run every frame (GetComponent and its kin). What the cast gives depends only on the object's
// most derived class, so it is worked out once per pair of classes and kept, per thread, in a
// small table keyed by that class's type_info: later casts cost a table read, not a walk of the
// class hierarchy that compares type names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace lb::detail {

struct CastEntry {
  const std::type_info* type = nullptr;
  std::ptrdiff_t offset = 0;  // from the component to its T part; kNotA when it has none
};
inline constexpr std::ptrdiff_t kNotA = PTRDIFF_MIN;
inline constexpr std::size_t kCastSlots = 32;
template <class T>
inline thread_local CastEntry castCache[kCastSlots];

inline std::size_t CastSlot(const std::type_info* type) {
  return std::size_t((reinterpret_cast<std::uintptr_t>(type) >> 3) * 0x9E3779B97F4A7C15ull >> 59);
}
static_assert(kCastSlots == 32, "CastSlot keeps the top five bits");

/// dynamic_cast<T*>(c) for a polymorphic `c`, remembered per most derived class.
template <class T, class From>
T* CachedCast(From* c) {
  if (!c) return nullptr;
  const std::type_info* type = &typeid(*c);
  CastEntry& e = castCache<T>[CastSlot(type)];
  if (e.type != type) {
    T* t = dynamic_cast<T*>(c);
    e.type = type;
    e.offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : kNotA;
    return t;
  }
  if (e.offset == kNotA) return nullptr;
  return reinterpret_cast<T*>(reinterpret_cast<char*>(const_cast<std::remove_const_t<From>*>(c)) + e.offset);
}

}  // namespace lb::detail
