// Timed routines: C++20 coroutines returned by component members and started with
// Component::StartRoutine. A routine waits with `co_await`:
//   co_await NextFrame{};            // the routine phase of the next frame
//   co_await WaitSeconds{1.5f};      // game time (scaled)
//   co_await WaitRealtime{1.5f};     // real time
//   co_await EndOfFrame{};           // after rendering, this frame
//   co_await NextFixedStep{};        // after the next physics step
//   co_await WaitUntil{[&]{ ... }};  // checked once a frame, after Update
//   co_await OtherRoutine();         // starts it and waits for it to finish
//   co_await handle;                 // waits for a running routine to finish
//   co_await operation;              // waits for an AsyncOperation to complete
#pragma once

#include "platform/Coroutine.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace lb {

class Component;

/// Names a started routine. Stays valid (and harmless) after the routine has ended.
struct RoutineHandle {
  uint32_t id = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
  /// True while the routine has neither finished nor been stopped.
  bool IsRunning() const;
};

/// Something that completes later (an HTTP request, a file read). Polled once a frame.
class AsyncOperation {
public:
  virtual ~AsyncOperation() = default;
  /// True once the operation has finished, successfully or not.
  virtual bool IsDone() const = 0;
};

class RoutineScheduler;

namespace detail {
enum class WaitKind : uint8_t { None, NextFrame, Seconds, Realtime, EndOfFrame, FixedStep, Until, Routine };
}

class Routine {
public:
  /// The scheduler's bookkeeping lives here, in the coroutine frame itself, so that a resume
  /// touches only the frame and the queue entry naming it. Only the scheduler reads or writes it.
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    Component* owner = nullptr;
    uint32_t slot = 0;                               // in the process-wide table that RoutineHandle names
    uint32_t queueIndex = 0;                         // where in its queue it waits, so a stop can clear the entry
    detail::WaitKind wait = detail::WaitKind::None;  // the queue it is in
    detail::WaitKind next = detail::WaitKind::None;  // a simple wait to queue once it has suspended
    uint8_t queueList = 0;
    bool running = false;
    bool stopped = false;  // stopped while running: ended at its next wait
    bool hasWaiters = false;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = co::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  /// A routine that was never started is destroyed with its object.
  ~Routine();

  /// Hands the coroutine over to the scheduler (used by StartRoutine).
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

  // Awaiting a routine value starts it under the same component and waits for it.
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Handle awaiting);
  void await_resume() const noexcept {}

private:
  Handle handle_;
};

namespace detail {
/// Queues the suspended routine `h` for a wait that keeps something (seconds, a condition, a
/// routine to finish). Returns false when it should go on at once.
bool Suspend(Routine::Handle h, WaitKind kind, double seconds = 0.0, std::function<bool()> until = {},
             RoutineHandle other = {});
/// The waits with nothing to keep (next frame, end of frame, next fixed step): the path every
/// frame's thousands of resumes take, so it only notes the kind; the scheduler queues the
/// routine when the resume returns, which is the next thing that happens.
template <WaitKind K>
struct SimpleWait {
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) noexcept {
    h.promise().next = K;
    return true;
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

struct NextFrame : detail::SimpleWait<detail::WaitKind::NextFrame> {};
struct EndOfFrame : detail::SimpleWait<detail::WaitKind::EndOfFrame> {};
struct NextFixedStep : detail::SimpleWait<detail::WaitKind::FixedStep> {};

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) { return detail::Suspend(h, detail::WaitKind::Seconds, seconds); }
  void await_resume() const noexcept {}
};

struct WaitRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) { return detail::Suspend(h, detail::WaitKind::Realtime, seconds); }
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) {
    return detail::Suspend(h, detail::WaitKind::Until, 0.0, std::move(condition));
  }
  void await_resume() const noexcept {}
};

/// Awaiting a handle waits for that routine to finish (at once when it already has).
inline auto operator co_await(RoutineHandle other) {
  struct Awaiter {
    RoutineHandle other;
    bool await_ready() const noexcept { return !other.IsRunning(); }
    bool await_suspend(Routine::Handle h) { return detail::Suspend(h, detail::WaitKind::Routine, 0.0, {}, other); }
    void await_resume() const noexcept {}
  };
  return Awaiter{other};
}

/// Awaiting an operation waits until it is done, checked once a frame.
inline auto operator co_await(std::shared_ptr<AsyncOperation> op) {
  struct Awaiter {
    std::shared_ptr<AsyncOperation> op;
    bool await_ready() const noexcept { return !op || op->IsDone(); }
    bool await_suspend(Routine::Handle h) {
      auto keep = op;
      return detail::Suspend(h, detail::WaitKind::Until, 0.0, [keep] { return keep->IsDone(); });
    }
    void await_resume() const noexcept {}
  };
  return Awaiter{std::move(op)};
}

}  // namespace lb
