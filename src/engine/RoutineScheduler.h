// The scheduler of timed routines: a process-wide pool of records (so a RoutineHandle can be
// asked whether it still runs without knowing its world) and, per world, one queue per kind of
// wait. A queue is swapped out before it is worked, so a routine that waits again during a
// phase is resumed in the next one, never twice in the same.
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
  /// Queues a suspended routine; false when it should go on at once.
  bool Suspend(Routine::Handle h, detail::WaitKind kind, double seconds, std::function<bool()> until,
               RoutineHandle other);
  /// Queues a routine for a wait that keeps nothing (next frame, end of frame, fixed step).
  bool SuspendSimple(Routine::Handle h, detail::WaitKind kind);

  /// Marks the start of a frame's update phase: waits begun from now on belong to this frame.
  void BeginUpdatePhase() { ++epoch_; }
  /// After Update: routines waiting for the next frame, for seconds, for real seconds, or for a
  /// condition, that began waiting before this frame's update phase.
  void RunFramePhase();
  void RunFixedStepPhase();
  void RunEndOfFramePhase();
  std::size_t RunningCount() const { return running_; }

private:
  void Resume(RoutineHandle handle);
  void Finish(RoutineHandle handle, bool resumeWaiters);
  void RunQueue(std::vector<RoutineHandle>& queue, std::vector<RoutineHandle>& scratch, detail::WaitKind kind);

  World& world_;
  std::vector<RoutineHandle> nextFrame_, seconds_, realtime_, until_, endOfFrame_, fixedStep_;
  std::vector<RoutineHandle> scratch_;
  std::size_t running_ = 0;
  uint64_t epoch_ = 0;
};

}  // namespace lb
