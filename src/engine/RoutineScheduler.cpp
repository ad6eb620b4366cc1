// Routine records and queues. A record that is stopped while its coroutine runs (the routine
// deactivates or destroys its own object) is ended at its next wait instead, because a running
// coroutine frame cannot be destroyed.
#include "engine/RoutineScheduler.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/World.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace lb {

namespace {
// Kept small: the queues walk thousands of these each frame. Conditions and waiters, which
// few routines have, live in side tables.
struct Record {
  Routine::Handle handle;
  RoutineScheduler* scheduler = nullptr;
  Ref<Component> owner;
  double wakeAt = 0.0;
  uint64_t epoch = 0;  // the update phase during which the current wait began
  uint32_t generation = 1;
  bool inUse = false;
  bool running = false;
  bool stopRequested = false;
  bool hasWaiters = false;
  detail::WaitKind kind = detail::WaitKind::None;
};

struct Pool {
  std::vector<Record> records{Record{}};  // record 0 is never used
  std::vector<uint32_t> freeRecords;
  std::unordered_map<uint32_t, std::function<bool()>> conditions;
  std::unordered_map<uint32_t, std::vector<RoutineHandle>> waiters;
  static Pool& Get();
  Record* Find(RoutineHandle h) {
    if (h.id == 0 || h.id >= records.size()) return nullptr;
    Record& r = records[h.id];
    return r.inUse && r.generation == h.generation ? &r : nullptr;
  }
  RoutineHandle Alloc() {
    uint32_t id;
    if (!freeRecords.empty()) {
      id = freeRecords.back();
      freeRecords.pop_back();
    } else {
      id = uint32_t(records.size());
      records.emplace_back();
    }
    records[id].inUse = true;
    return {id, records[id].generation};
  }
  void Free(uint32_t id) {
    Record& r = records[id];
    r.inUse = false;
    r.handle = {};
    r.owner = nullptr;
    r.scheduler = nullptr;
    r.running = r.stopRequested = false;
    r.kind = detail::WaitKind::None;
    if (r.hasWaiters) waiters.erase(id);
    r.hasWaiters = false;
    conditions.erase(id);
    if (++r.generation == 0) r.generation = 1;
    freeRecords.push_back(id);
  }
};
// A plain global rather than a function-local static: the queues reach it for every routine
// every frame, and no other static object uses it while starting up.
Pool gPool;
Pool& Pool::Get() { return gPool; }
}  // namespace

bool RoutineHandle::IsRunning() const { return Pool::Get().Find(*this) != nullptr; }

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
  Record* outer = Pool::Get().Find(
      {awaiting.promise().record, Pool::Get().records[awaiting.promise().record].generation});
  if (!outer) return false;
  RoutineHandle inner = outer->scheduler->Start(outer->owner.Get(), std::move(*this));
  return detail::Suspend(awaiting, detail::WaitKind::Routine, 0.0, {}, inner);
}

bool detail::Suspend(Routine::Handle h, WaitKind kind, double seconds, std::function<bool()> until,
                     RoutineHandle other) {
  Pool& pool = Pool::Get();
  const uint32_t id = h.promise().record;
  Record& r = pool.records[id];
  return r.scheduler->Suspend(h, kind, seconds, std::move(until), other);
}

bool detail::SuspendSimple(Routine::Handle h, WaitKind kind) {
  return gPool.records[h.promise().record].scheduler->SuspendSimple(h, kind);
}

RoutineScheduler::RoutineScheduler(World& world) : world_(world) {}

RoutineScheduler::~RoutineScheduler() {
  Pool& pool = Pool::Get();
  for (uint32_t id = 1; id < pool.records.size(); ++id) {
    Record& r = pool.records[id];
    if (r.inUse && r.scheduler == this) {
      r.handle.destroy();
      pool.Free(id);
    }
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
  Pool& pool = Pool::Get();
  RoutineHandle handle = pool.Alloc();
  Record& r = pool.records[handle.id];
  r.handle = h;
  r.scheduler = this;
  r.owner = owner;
  h.promise().record = handle.id;
  owner->routines_.push_back(handle);
  ++running_;
  Resume(handle);
  return handle;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  Record* r = Pool::Get().Find(handle);
  if (!r) return;
  if (r->running) {
    r->stopRequested = true;
    return;
  }
  Finish(handle, false);
}

bool RoutineScheduler::Suspend(Routine::Handle h, detail::WaitKind kind, double seconds, std::function<bool()> until,
                               RoutineHandle other) {
  Pool& pool = Pool::Get();
  const uint32_t id = h.promise().record;
  Record& r = pool.records[id];
  const RoutineHandle self{id, r.generation};
  r.kind = kind;
  r.epoch = epoch_;
  const TimeState& t = world_.time();
  switch (kind) {
    case detail::WaitKind::NextFrame: nextFrame_.push_back(self); break;
    case detail::WaitKind::Seconds:
      r.wakeAt = t.time + seconds;
      seconds_.push_back(self);
      break;
    case detail::WaitKind::Realtime:
      r.wakeAt = t.realtimeSinceStartup + seconds;
      realtime_.push_back(self);
      break;
    case detail::WaitKind::EndOfFrame: endOfFrame_.push_back(self); break;
    case detail::WaitKind::FixedStep: fixedStep_.push_back(self); break;
    case detail::WaitKind::Until:
      pool.conditions[id] = std::move(until);
      until_.push_back(self);
      break;
    case detail::WaitKind::Routine: {
      Record* target = pool.Find(other);
      if (!target || target == &r) {
        r.kind = detail::WaitKind::None;
        return false;
      }
      target->hasWaiters = true;
      pool.waiters[other.id].push_back(self);
      break;
    }
    case detail::WaitKind::None: return false;
  }
  return true;
}

bool RoutineScheduler::SuspendSimple(Routine::Handle h, detail::WaitKind kind) {
  const uint32_t id = h.promise().record;
  Record& r = gPool.records[id];
  const RoutineHandle self{id, r.generation};
  r.kind = kind;
  r.epoch = epoch_;
  switch (kind) {
    case detail::WaitKind::NextFrame: nextFrame_.push_back(self); return true;
    case detail::WaitKind::EndOfFrame: endOfFrame_.push_back(self); return true;
    case detail::WaitKind::FixedStep: fixedStep_.push_back(self); return true;
    default: r.kind = detail::WaitKind::None; return Suspend(h, kind, 0.0, {}, {});
  }
}

void RoutineScheduler::Resume(RoutineHandle handle) {
  Record* r = Pool::Get().Find(handle);
  if (!r) return;
  r->kind = detail::WaitKind::None;
  r->running = true;
  Routine::Handle h = r->handle;
  h.resume();
  // Careful: the pool may have grown while the routine ran; look the record up again.
  r = Pool::Get().Find(handle);
  if (!r) return;
  r->running = false;
  if (h.done()) Finish(handle, true);
  else if (r->stopRequested) Finish(handle, false);
}

void RoutineScheduler::Finish(RoutineHandle handle, bool resumeWaiters) {
  Pool& pool = Pool::Get();
  Record* r = pool.Find(handle);
  if (!r) return;
  std::vector<RoutineHandle> waiters;
  if (r->hasWaiters) waiters = std::move(pool.waiters[handle.id]);
  Component* owner = r->owner.Get();  // empty when the owner was destroyed while the routine ran
  Routine::Handle h = r->handle;
  pool.Free(handle.id);
  --running_;
  if (owner) std::erase(owner->routines_, handle);
  h.destroy();
  if (!resumeWaiters) return;
  for (RoutineHandle w : waiters) {
    Record* wr = pool.Find(w);
    if (wr && wr->kind == detail::WaitKind::Routine) Resume(w);
  }
}

void RoutineScheduler::RunQueue(std::vector<RoutineHandle>& queue, std::vector<RoutineHandle>& scratch,
                                detail::WaitKind kind) {
  scratch.clear();
  scratch.swap(queue);
  Pool& pool = Pool::Get();
  const TimeState& t = world_.time();
  std::vector<RoutineHandle> notDue;
  for (RoutineHandle h : scratch) {
    Record* r = pool.Find(h);
    if (!r || r->kind != kind) continue;
    // A wait that began in this frame's update phase (in a Start or an Update) is for the next
    // frame, as a routine that yields from Update expects.
    const bool framePhase = kind == detail::WaitKind::NextFrame || kind == detail::WaitKind::Seconds ||
                            kind == detail::WaitKind::Realtime || kind == detail::WaitKind::Until;
    bool due = !(framePhase && r->epoch == epoch_);
    // A small tolerance keeps a wait of 0.1f s (a float) or of thirty 1/30 s frames from waking a frame late.
    if (!due) {
    } else if (kind == detail::WaitKind::Seconds) {
      due = t.time + 1e-6 >= r->wakeAt;
    } else if (kind == detail::WaitKind::Realtime) {
      due = t.realtimeSinceStartup + 1e-6 >= r->wakeAt;
    } else if (kind == detail::WaitKind::Until) {
      auto it = pool.conditions.find(h.id);
      due = it == pool.conditions.end() || !it->second || it->second();
    }
    if (due) Resume(h);
    else notDue.push_back(h);
  }
  if (!notDue.empty()) {
    // Waiting ones keep their place ahead of those that started waiting during this pass.
    notDue.insert(notDue.end(), queue.begin(), queue.end());
    queue.swap(notDue);
  }
}

void RoutineScheduler::RunFramePhase() {
  RunQueue(nextFrame_, scratch_, detail::WaitKind::NextFrame);
  if (!seconds_.empty()) RunQueue(seconds_, scratch_, detail::WaitKind::Seconds);
  if (!realtime_.empty()) RunQueue(realtime_, scratch_, detail::WaitKind::Realtime);
  if (!until_.empty()) RunQueue(until_, scratch_, detail::WaitKind::Until);
}

void RoutineScheduler::RunFixedStepPhase() {
  if (!fixedStep_.empty()) RunQueue(fixedStep_, scratch_, detail::WaitKind::FixedStep);
}

void RoutineScheduler::RunEndOfFramePhase() {
  if (!endOfFrame_.empty()) RunQueue(endOfFrame_, scratch_, detail::WaitKind::EndOfFrame);
}

}  // namespace lb
