// Routine slots and queues. A routine's state sits in its coroutine frame; a resume reads the
// queue entry and the frame, nothing else. A stop ends the routine at once for everyone who asks
// (its handle, its component, its waiters); a routine stopped while its coroutine runs (it
// deactivates or destroys its own object) has its frame destroyed at its next wait, because a
// running coroutine frame cannot be destroyed.
#include "engine/RoutineScheduler.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/World.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <unordered_map>

namespace lb {

using detail::WaitKind;
using Promise = Routine::promise_type;

namespace {
struct Slot {
  Promise* p = nullptr;
  uint32_t generation = 1;
};

// Process-wide: a handle is asked whether it runs without knowing its world. Only starts, ends,
// stops and joins come here; a resume never does.
struct Slots {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never used
  std::vector<uint32_t> free;
  // Routines waiting for another to finish, by the slot of the one they wait for. Few have any.
  std::unordered_map<uint32_t, std::vector<RoutineHandle>> waiters;

  Promise* Find(RoutineHandle h) const {
    if (h.id == 0 || h.id >= slots.size()) return nullptr;
    const Slot& s = slots[h.id];
    return s.generation == h.generation ? s.p : nullptr;
  }
  RoutineHandle Self(const Promise& p) const { return {p.slot, slots[p.slot].generation}; }
  uint32_t Take(Promise* p) {
    uint32_t id;
    if (!free.empty()) {
      id = free.back();
      free.pop_back();
    } else {
      id = uint32_t(slots.size());
      slots.emplace_back();
    }
    slots[id].p = p;
    return id;
  }
  void Release(uint32_t id) {
    Slot& s = slots[id];
    s.p = nullptr;
    if (++s.generation == 0) s.generation = 1;
    free.push_back(id);
  }
};
Slots gSlots;
}  // namespace

std::vector<RoutineHandle> RoutineScheduler::Detach(Promise& p) {
  std::vector<RoutineHandle> waiters;
  if (p.hasWaiters) {
    if (auto it = gSlots.waiters.find(p.slot); it != gSlots.waiters.end()) {
      waiters = std::move(it->second);
      gSlots.waiters.erase(it);
    }
    p.hasWaiters = false;
  }
  const RoutineHandle self = gSlots.Self(p);
  gSlots.Release(p.slot);
  p.slot = 0;
  if (p.owner) std::erase(p.owner->routines_, self);
  p.owner = nullptr;
  return waiters;
}

bool RoutineHandle::IsRunning() const { return gSlots.Find(*this) != nullptr; }

void Routine::promise_type::unhandled_exception() {
  // A routine that throws is a programmer error: say where and stop, as an assertion would.
  Log::Error("a routine ended with an exception");
  std::abort();
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

bool Routine::await_suspend(Handle awaiting) {
  Promise& outer = awaiting.promise();
  if (outer.stopped) return true;  // its resumer ends it; this value still owns the inner routine
  RoutineScheduler& scheduler = *outer.scheduler;
  const RoutineHandle inner = scheduler.Start(outer.owner, std::move(*this));
  // The inner routine ran up to its first wait: it may have finished, or stopped this one.
  return scheduler.Suspend(outer, WaitKind::Routine, 0.0, {}, inner);
}

bool detail::Suspend(Routine::Handle h, WaitKind kind, double seconds, std::function<bool()> until,
                     RoutineHandle other) {
  Promise& p = h.promise();
  return p.scheduler->Suspend(p, kind, seconds, std::move(until), other);
}

RoutineScheduler::RoutineScheduler(World& world) : world_(world) {}

RoutineScheduler::~RoutineScheduler() {
  // The world stops every routine as it destroys its objects; this catches the rest without
  // reaching for components that may be gone.
  for (uint32_t id = 1; id < gSlots.slots.size(); ++id) {
    Promise* p = gSlots.slots[id].p;
    if (!p || p->scheduler != this) continue;
    p->owner = nullptr;
    Detach(*p);
    Routine::Handle::from_promise(*p).destroy();
  }
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  if (!owner || !owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
    Log::Warning("a routine was not started: its object is inactive");
    h.destroy();
    return {};
  }
  Promise& p = h.promise();
  p.scheduler = this;
  p.owner = owner;
  p.slot = gSlots.Take(&p);
  const RoutineHandle handle = gSlots.Self(p);
  owner->routines_.push_back(handle);
  Resume(p);
  return handle;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  Promise* p = gSlots.Find(handle);
  if (!p) return;
  Detach(*p);
  if (p->running) {
    p->stopped = true;
    return;
  }
  p->scheduler->Unqueue(*p);  // a component's world is its routines' world, but be sure
  Routine::Handle::from_promise(*p).destroy();
}

RoutineScheduler::Queue<RoutineScheduler::Plain>* RoutineScheduler::PlainQueue(WaitKind kind) {
  switch (kind) {
    case WaitKind::NextFrame: return &nextFrame_;
    case WaitKind::EndOfFrame: return &endOfFrame_;
    case WaitKind::FixedStep: return &fixedStep_;
    default: return nullptr;
  }
}

void RoutineScheduler::Unqueue(Promise& p) {
  if (Queue<Plain>* q = PlainQueue(p.wait)) q->lists[p.queueList][p.queueIndex].p = nullptr;
  switch (p.wait) {
    case WaitKind::Seconds: seconds_.lists[p.queueList][p.queueIndex].p = nullptr; break;
    case WaitKind::Realtime: realtime_.lists[p.queueList][p.queueIndex].p = nullptr; break;
    case WaitKind::Until: {
      // What the condition holds goes now (a request nobody waits for is dropped), unless the
      // stop comes from inside that very condition, which its pass drops when it returns.
      Conditional& e = until_.lists[p.queueList][p.queueIndex];
      e.p = nullptr;
      if (&p != evaluating_) e.until = nullptr;
      break;
    }
    case WaitKind::Routine:  // its entry in the other routine's waiters no longer finds it
    default: break;          // the plain waits, above
  }
  p.wait = WaitKind::None;
}

bool RoutineScheduler::Suspend(Promise& p, WaitKind kind, double seconds, std::function<bool()> until,
                               RoutineHandle other) {
  if (p.stopped) return true;  // its resumer ends it
  const TimeState& t = world_.time();
  switch (kind) {
    case WaitKind::NextFrame:
    case WaitKind::EndOfFrame:
    case WaitKind::FixedStep: p.next = kind; return true;
    case WaitKind::Seconds: Push(seconds_, Timed{&p, t.time + seconds}, kind); return true;
    case WaitKind::Realtime: Push(realtime_, Timed{&p, t.realtimeSinceStartup + seconds}, kind); return true;
    case WaitKind::Until: Push(until_, Conditional{&p, std::move(until)}, kind); return true;
    case WaitKind::Routine: {
      Promise* target = gSlots.Find(other);
      if (!target || target == &p) return false;
      target->hasWaiters = true;
      gSlots.waiters[other.id].push_back(gSlots.Self(p));
      p.wait = WaitKind::Routine;
      return true;
    }
    case WaitKind::None: break;
  }
  return false;
}

template <class Entry>
void RoutineScheduler::Push(Queue<Entry>& q, Entry e, WaitKind kind) {
  std::vector<Entry>& list = q.lists[q.pending];
  e.p->wait = kind;
  e.p->queueList = q.pending;
  e.p->queueIndex = uint32_t(list.size());
  list.push_back(std::move(e));
}

void RoutineScheduler::Resume(Promise& p) {
  p.wait = WaitKind::None;
  p.running = true;
  Routine::Handle::from_promise(p).resume();
  p.running = false;
  AfterResume(p);
}

void RoutineScheduler::AfterResume(Promise& p) {
  if (Routine::Handle::from_promise(p).done() || p.stopped) {
    Finish(p);
    return;
  }
  const WaitKind next = p.next;
  if (next == WaitKind::None) return;  // queued by its wait already, or waiting for a routine
  p.next = WaitKind::None;
  if (Queue<Plain>* q = PlainQueue(next)) Push(*q, Plain{&p}, next);
}

void RoutineScheduler::Finish(Promise& p) {
  // A stopped routine was taken out when it was stopped, and resumes no one.
  std::vector<RoutineHandle> waiters;
  if (p.slot != 0) waiters = Detach(p);
  Routine::Handle::from_promise(p).destroy();
  // Careful: each waiter resumed here may stop or finish the others.
  for (RoutineHandle w : waiters) {
    Promise* wp = gSlots.Find(w);
    if (wp && wp->wait == WaitKind::Routine) wp->scheduler->Resume(*wp);
  }
}

template <class Entry>
inline void RoutineScheduler::SetAside(Queue<Entry>& q) {
  if (!q.lists[q.pending ^ 1].empty()) Append(q, q.pending ^ 1);  // a phase that did not run
  q.pending ^= 1;
}

template <class Entry>
[[gnu::noinline]] void RoutineScheduler::Append(Queue<Entry>& q, uint8_t to) {
  // The new entries go after the old ones, and the list they join is the pending one.
  std::vector<Entry>& from = q.lists[to ^ 1];
  std::vector<Entry>& into = q.lists[to];
  for (Entry& e : from) {
    if (e.p) {
      e.p->queueList = to;
      e.p->queueIndex = uint32_t(into.size());
    }
    into.push_back(std::move(e));
  }
  from.clear();
  q.pending = to;
}

template <class Entry, class Due>
void RoutineScheduler::Run(Queue<Entry>& q, Due due) {
  const uint8_t w = q.pending ^ 1;
  std::vector<Entry>& worked = q.lists[w];
  if (worked.empty()) return;
  // Careful: a resumed routine may stop others, emptying their entries in this list (found by
  // index: a kept entry's index is updated as it moves down), and its own new wait goes to the
  // other list, so this one neither grows nor moves while it is walked.
  Entry* const entries = worked.data();
  const std::size_t n = worked.size();
  std::vector<Entry>& pending = q.lists[q.pending];
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!entries[i].p) continue;
    const bool isDue = due(entries[i]);
    Promise* p = entries[i].p;  // Careful: a condition may have stopped its own routine
    if (!p) continue;
    if (!isDue) {
      if (kept != i) {
        entries[kept] = std::move(entries[i]);
        p->queueIndex = uint32_t(kept);
      }
      ++kept;
      continue;
    }
    if constexpr (std::is_same_v<Entry, Plain>) {
      // The common case, a routine waiting for the same thing again, keeps its place in this
      // list instead of being pushed to the other: as long as nothing began waiting there this
      // pass, that is the same order.
      const WaitKind kind = p->wait;
      p->wait = WaitKind::None;  // until its next wait says otherwise
      p->running = true;
      // Not const: the coroutine library of Emscripten's libc++ has a resume() that is not.
      Routine::Handle h = Routine::Handle::from_promise(*p);
      h.resume();
      p->running = false;
      if (!h.done() && !p->stopped && p->next == kind && pending.empty()) [[likely]] {
        p->next = WaitKind::None;
        p->wait = kind;
        if (kept != i) {
          entries[kept].p = p;
          p->queueIndex = uint32_t(kept);
        }
        ++kept;
        continue;
      }
      AfterResume(*p);
    } else {
      Resume(*p);
    }
  }
  worked.erase(worked.begin() + std::ptrdiff_t(kept), worked.end());
  if (kept == 0) return;
  // Waiting ones keep their place ahead of those that began waiting during this pass.
  if (pending.empty()) q.pending = w;
  else Append(q, w);
}

void RoutineScheduler::BeginUpdatePhase() {
  SetAside(nextFrame_);
  SetAside(seconds_);
  SetAside(realtime_);
  SetAside(until_);
}

void RoutineScheduler::RunFramePhase() {
  const TimeState& t = world_.time();
  // A small tolerance keeps a wait of 0.1f s (a float) or of thirty 1/30 s frames from waking a frame late.
  Run(nextFrame_, [](const Plain&) { return true; });
  Run(seconds_, [&t](const Timed& e) { return t.time + 1e-6 >= e.wakeAt; });
  Run(realtime_, [&t](const Timed& e) { return t.realtimeSinceStartup + 1e-6 >= e.wakeAt; });
  Run(until_, [this](const Conditional& e) {
    evaluating_ = e.p;
    const bool due = !e.until || e.until();
    evaluating_ = nullptr;
    return due;
  });
}

void RoutineScheduler::RunFixedStepPhase() {
  SetAside(fixedStep_);
  Run(fixedStep_, [](const Plain&) { return true; });
}

void RoutineScheduler::RunEndOfFramePhase() {
  SetAside(endOfFrame_);
  Run(endOfFrame_, [](const Plain&) { return true; });
}

}  // namespace lb
