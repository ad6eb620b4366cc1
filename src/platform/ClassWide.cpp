// The registry of events and Instance handles. Events come and go with their owners (a World's
// own events, components' members), so the registry is a set guarded by a lock: scenes may load
// on a thread of their own.
#include "platform/ClassWide.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace lb {

namespace {

struct InstanceEntry {
  detail::HandleBits (*read)(const void*);
  void (*write)(void*, detail::HandleBits);
};

struct Registry {
  std::mutex lock;
  std::unordered_set<detail::ParkableList*> lists;
  std::unordered_map<void*, InstanceEntry> handles;
};

// Never destroyed: events with static storage leave it during the process's exit.
Registry& TheRegistry() {
  static Registry* registry = new Registry();
  return *registry;
}

}  // namespace

namespace detail {

ParkableList::ParkableList() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.lists.insert(this);
}

ParkableList::ParkableList(const ParkableList&) : ParkableList() {}

ParkableList::~ParkableList() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.lists.erase(this);
}

void KnowInstanceHandle(void* address, HandleBits (*read)(const void*), void (*write)(void*, HandleBits)) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.handles.try_emplace(address, InstanceEntry{read, write});
}

}  // namespace detail

ParkedClassWide ParkClassWide() {
  Registry& r = TheRegistry();
  std::vector<detail::ParkableList*> lists;
  ParkedClassWide parked;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    lists.assign(r.lists.begin(), r.lists.end());
    for (auto& [address, entry] : r.handles) {
      parked.handles.push_back({address, entry.write, entry.read(address)});
      entry.write(address, detail::HandleBits{});
    }
  }
  for (detail::ParkableList* l : lists) l->Park();
  parked.parked = true;
  return parked;
}

void UnparkClassWide(ParkedClassWide& parked) {
  if (!parked.parked) return;
  Registry& r = TheRegistry();
  std::vector<detail::ParkableList*> lists;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    lists.assign(r.lists.begin(), r.lists.end());
    for (auto& [address, entry] : r.handles) entry.write(address, detail::HandleBits{});
  }
  for (const ParkedClassWide::Handle& h : parked.handles) h.write(h.address, h.bits);
  // A list made while parked has nothing aside: Unpark leaves it empty, as it began.
  for (detail::ParkableList* l : lists) l->Unpark();
  parked.parked = false;
}

}  // namespace lb
