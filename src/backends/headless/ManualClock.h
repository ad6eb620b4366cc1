// A wall clock that stands still until told otherwise, with a fixed UTC offset: what tests and
// scripted runs use where the real calendar would make results depend on the day.
#pragma once

#include "platform/Clock.h"

namespace lb {

/// A clock that stands still until told otherwise, with a fixed UTC offset (tests).
class ManualClock final : public Clock {
public:
  explicit ManualClock(int64_t utcTicks = 0, int64_t offsetTicks = 0) : now_(utcTicks), offset_(offsetTicks) {}
  int64_t UtcTicks() const override { return now_; }
  int64_t UtcOffsetTicks(int64_t) const override { return offset_; }
  /// Sets the current UTC moment.
  void SetUtcTicks(int64_t ticks) { now_ = ticks; }
  /// Moves the current moment on by `ticks` (back when negative).
  void Advance(int64_t ticks) { now_ += ticks; }
  /// Moves the device to a time zone `ticks` east of UTC; the UTC moment stays.
  void SetOffsetTicks(int64_t ticks) { offset_ = ticks; }

private:
  int64_t now_;
  int64_t offset_;
};

}  // namespace lb
