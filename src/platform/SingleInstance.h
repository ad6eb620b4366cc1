// The two ways a manager that exists once claims its class-wide Instance: the first one stays
// for the whole game (and survives scene loads), or the newest takes over from the older one.
#pragma once

#include "platform/ClassWide.h"
#include "platform/GameObject.h"
#include "platform/World.h"

#include <type_traits>

namespace lb {

/// Makes the class-wide `instance` handle known to ParkClassWide (the helpers below do it; a
/// class that sets its Instance by hand calls it first).
template <class T>
void TrackInstance(Ref<T>& instance) {
  static_assert(sizeof(Ref<T>) == sizeof(Ref<Object>) && std::is_trivially_copyable_v<Ref<T>>);
  detail::KnowInstanceHandle(
      &instance,
      [](const void* at) {
        detail::HandleBits bits;
        const auto& ref = *static_cast<const Ref<T>*>(at);
        bits.slot = ref.slot_;
        bits.generation = ref.generation_;
        bits.followsCopies = ref.followsCopies_;
        return bits;
      },
      [](void* at, detail::HandleBits bits) {
        auto& ref = *static_cast<Ref<T>*>(at);
        ref.slot_ = bits.slot;
        ref.generation_ = bits.generation;
        ref.followsCopies_ = bits.followsCopies;
      });
}

/// When a later copy removes its own object: at once, or at the end of the frame.
enum class CopyRemoval { AtOnce, AtEndOfFrame };

/// The first live instance stays and is kept across scene loads; a later copy removes its own
/// object. Returns false for such a copy: its object is gone (or going), so it does nothing more.
template <class T>
bool KeepFirstInstance(Ref<T>& instance, T* self, CopyRemoval removal = CopyRemoval::AtOnce) {
  TrackInstance(instance);
  if (instance && instance.Get() != self) {
    if (removal == CopyRemoval::AtOnce) self->world().DestroyImmediate(self->gameObject());
    else self->world().Destroy(self->gameObject());
    return false;
  }
  instance = self;
  self->world().DontDestroyOnLoad(self->transform()->root()->gameObject());
  return true;
}

/// The newest instance takes over; the older one's object is destroyed at once. When that
/// object carries the newest too (the same object, or one above it), only the older component
/// goes: disabled at once, destroyed at the end of the frame.
template <class T>
void TakeNewestInstance(Ref<T>& instance, T* self) {
  TrackInstance(instance);
  T* old = instance.Get();
  instance = self;
  if (!old || old == self) return;
  bool carriesSelf = false;
  for (const Transform* t = self->transform(); t && !carriesSelf; t = t->parent()) carriesSelf = t == old->transform();
  if (!carriesSelf) {
    self->world().DestroyImmediate(old->gameObject());
    return;
  }
  // Careful: destroying that object now would free `self` in the middle of its own Awake, and
  // removing a component at once would shift the list the engine is walking.
  old->SetEnabled(false);
  self->world().Destroy(old);
}

/// Clears `instance` when it is `self` (from OnDestroy).
template <class T>
void ReleaseInstance(Ref<T>& instance, const T* self) {
  if (instance.Get() == self) instance = nullptr;
}

}  // namespace lb
