// The scheduler of timed routines: per world, one queue per kind of wait, each entry naming a
// coroutine frame that holds the routine's own state; and a process-wide table of slots, so a
// RoutineHandle can be asked whether it still runs without knowing its world. A queue's waiting
// entries are set aside before they are worked (at the start of the update phase for the
// frame-phase waits), so a routine that waits again during a phase is resumed in the next one,
// never twice in the same, and one that began waiting in Start or Update waits for next frame.
#pragma once

#include "platform/Routine.h"

#include <functional>
#include <vector>

namespace lb {

class World;

class RoutineScheduler {
public:
  explicit RoutineScheduler(World& world);
  ~RoutineScheduler();

  RoutineHandle Start(Component* owner, Routine routine);
  void Stop(RoutineHandle handle);
  /// Queues a suspended routine for a wait that keeps something; false when it should go on at once.
  bool Suspend(Routine::promise_type& p, detail::WaitKind kind, double seconds, std::function<bool()> until,
               RoutineHandle other);

  /// Marks the start of a frame's update phase: waits begun from now on belong to the next frame.
  void BeginUpdatePhase();
  /// After Update: routines waiting for the next frame, for seconds, for real seconds, or for a
  /// condition, that began waiting before this frame's update phase.
  void RunFramePhase();
  void RunFixedStepPhase();
  void RunEndOfFramePhase();

  /// A queue entry: the routine (empty once stopped) and what its wait keeps.
  struct Plain {
    Routine::promise_type* p;
  };
  struct Timed {
    Routine::promise_type* p;
    double wakeAt;
  };
  struct Conditional {
    Routine::promise_type* p;
    std::function<bool()> until;
  };
  /// Two lists: new waits go to `lists[pending]`; the other holds the entries being worked, and
  /// is empty outside a phase. An entry stays where it was put until its phase moves it, and its
  /// routine knows the list and the index, so a stop clears it without a search.
  template <class Entry>
  struct Queue {
    std::vector<Entry> lists[2];
    uint8_t pending = 0;
  };

private:
  /// Takes a routine out of everything that names it: its slot, its component's list, its
  /// scheduler's count. Returns the routines waiting for it.
  static std::vector<RoutineHandle> Detach(Routine::promise_type& p);
  void Resume(Routine::promise_type& p);
  /// Ends a routine that has returned or was stopped, or queues its simple wait.
  void AfterResume(Routine::promise_type& p);
  /// Ends a routine whose coroutine has returned or that was stopped while it ran.
  void Finish(Routine::promise_type& p);
  void Unqueue(Routine::promise_type& p);
  template <class Entry>
  void Push(Queue<Entry>& q, Entry e, detail::WaitKind kind);
  /// The queue of a wait that carries nothing (next frame, end of frame, fixed step), or null.
  Queue<Plain>* PlainQueue(detail::WaitKind kind);
  template <class Entry>
  void SetAside(Queue<Entry>& q);
  /// Moves the entries of the other list after those of list `to`, which becomes the pending one.
  template <class Entry>
  void Append(Queue<Entry>& q, uint8_t to);
  template <class Entry, class Due>
  void Run(Queue<Entry>& q, Due due);

  World& world_;
  Queue<Plain> nextFrame_, endOfFrame_, fixedStep_;
  Queue<Timed> seconds_, realtime_;
  Queue<Conditional> until_;
  const Routine::promise_type* evaluating_ = nullptr;  // whose condition is being called
};

}  // namespace lb
