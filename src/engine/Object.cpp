// The slot table behind Ref<T>: an object takes a free slot when made and bumps the slot's
// generation when destroyed, so every handle to it reads empty from then on.
#include "platform/Object.h"

namespace lb {

Object::Object() {
  auto& table = detail::SlotTable::Get();
  if (table.slots.empty()) table.slots.push_back({});
  if (!table.freeSlots.empty()) {
    slot_ = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    slot_ = uint32_t(table.slots.size());
    table.slots.push_back({});
  }
  table.slots[slot_].object = this;
}

Object::~Object() {
  auto& table = detail::SlotTable::Get();
  detail::Slot& s = table.slots[slot_];
  s.object = nullptr;
  // Generation 0 is what an empty handle holds; skip it when the counter wraps.
  if (++s.generation == 0) s.generation = 1;
  table.freeSlots.push_back(slot_);
}

}  // namespace lb
