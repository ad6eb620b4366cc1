// A hazard's take-off mark: the beat of its segment on which taking off clears the hazard,
// and the lane the jump leaves. Segment templates carry one per hazard (written by the layout
// tool, which also draws it on the road as a faint line); the take-off judge finds the live
// ones through a list of its own rather than a search of the scene at every jump.
#pragma once

#include "platform/World.h"

#include <vector>

namespace Marvolt {

class TakeoffMark : public lb::Component {
  LB_COMPONENT(TakeoffMark)
public:
  /// Beats from the segment's start (its object's place already says it; kept for tools).
  float beat = 0.0f;
  /// The lane a jump from the mark leaves: -1 left, +1 right.
  int lane = -1;
  static void Fields(lb::FieldList<TakeoffMark>& f) { f("beat", &TakeoffMark::beat)("lane", &TakeoffMark::lane); }

  /// Every mark in the world, in no order.
  static const std::vector<lb::Ref<TakeoffMark>>& Live() { return live_; }
  /// Whether the mark is on the course now (a segment set aside keeps its marks, unseen).
  bool Shown() const { return gameObject()->activeInHierarchy(); }
  /// Where along the course a take-off on the mark happens.
  float Z() const { return transform()->position().z; }

  /// A take-off has been judged on this mark.
  bool judged = false;
  /// The mark's window has passed and the judge is done with it.
  bool settled = false;

  void Awake() override;
  void OnDestroy() override;

private:
  static inline std::vector<lb::Ref<TakeoffMark>> live_;
};

}  // namespace Marvolt
