// The base of everything a Ref<T> can point at (scene objects and components), and Ref<T>
// itself: a weak handle that reads as empty once its target is destroyed. Handles are a slot
// index plus a generation, so a stale handle never reaches freed memory.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>
#include <version>

namespace lb {

class Object;

namespace detail {
struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};
/// The process-wide slot table. Slot 0 is never used, so a default Ref is empty; the first
/// object made puts it in. Every Ref read goes through it, so it is a plain global made at
/// compile time (no guard to test, no call) that outlives every object.
struct SlotTable {
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
  static SlotTable& Get();
};
// The browser build's libc++ (LLVM 14) has no constexpr vector yet; its empty vector is
// all zeros all the same, so the table is still made before any code runs.
#if defined(__cpp_lib_constexpr_vector)
constinit
#endif
    inline SlotTable gSlotTable{};
inline SlotTable& SlotTable::Get() { return gSlotTable; }
}  // namespace detail

/// Anything a Ref can refer to. Registers itself in the slot table for its whole lifetime.
class Object {
public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t SlotIndex() const { return slot_; }
  uint32_t Generation() const { return detail::SlotTable::Get().slots[slot_].generation; }

private:
  uint32_t slot_;
};

/// Weak handle to an Object of type T. Empty when default-made, made from nullptr, or when the
/// target has been destroyed. Copying is free; nothing is owned.
template <class T>
class Ref {
public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {
    followsCopies_ = other.followsCopies_;
  }

  /// The target, or nullptr once it is destroyed.
  T* Get() const {
    if (slot_ == 0) return nullptr;
    const detail::Slot& s = detail::SlotTable::Get().slots[slot_];
    return s.generation == generation_ ? static_cast<T*>(static_cast<Object*>(s.object)) : nullptr;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  operator T*() const { return Get(); }

  void Reset(T* target = nullptr) {
    followsCopies_ = false;
    if (!target) {
      slot_ = 0;
      generation_ = 0;
      return;
    }
    const Object* o = target;
    slot_ = o->SlotIndex();
    generation_ = o->Generation();
  }
  /// Whether a copy of the tree holding this handle points it at the copy of its target even
  /// when the target is a template's root. True for a path in a scene or template file
  /// ({"ref": ...}), which always means the object in the same tree; false otherwise, so a
  /// handle set to a template's root in code or by {"template": ...} keeps naming the template.
  /// Copying a handle copies the mark; pointing it elsewhere clears it.
  bool followsCopies() const { return followsCopies_; }
  void SetFollowsCopies(bool follows) { followsCopies_ = follows; }

  /// True when both handles name the same target (two empty handles are equal).
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
  template <class U>
  friend class Ref;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
  bool followsCopies_ = false;
};

}  // namespace lb
