// Class-wide (static) game state set aside while a second world runs in the same process: a
// watched run plays on a world of its own, and its managers must neither find the player's
// managers as their Instance nor raise events into the player's screens. Every Event and every
// Instance handle claimed through SingleInstance.h is known here; Park moves them all aside and
// Unpark puts them back as they were.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace lb {

namespace detail {

/// An Event's side of parking: its subscriber list goes aside and comes back whole.
class ParkableList {
public:
  ParkableList();
  ParkableList(const ParkableList&);
  ParkableList& operator=(const ParkableList&) { return *this; }
  virtual ~ParkableList();
  /// Moves the current list aside, leaving none.
  virtual void Park() = 0;
  /// Drops the current list and brings the one set aside last back.
  virtual void Unpark() = 0;
};

/// A handle of any Ref<T>, as bits: every Ref has the same layout.
struct HandleBits {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  bool followsCopies = false;
};

/// Adds the Instance handle at `address` (read and written through `read` / `write`) once.
void KnowInstanceHandle(void* address, HandleBits (*read)(const void*), void (*write)(void*, HandleBits));

}  // namespace detail

/// What Park set aside, for Unpark.
struct ParkedClassWide {
  struct Handle {
    void* address;
    void (*write)(void*, detail::HandleBits);
    detail::HandleBits bits;
  };
  std::vector<Handle> handles;
  bool parked = false;
};

/// Sets every event's subscribers and every known Instance handle aside, leaving all empty.
ParkedClassWide ParkClassWide();
/// Puts back what `parked` holds; handles first met since Park are emptied.
void UnparkClassWide(ParkedClassWide& parked);

}  // namespace lb
