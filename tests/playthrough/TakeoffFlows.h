// The take-offs' play-through flows (JudgeFlowsTest.cpp), as rows for the screens' table.
#pragma once

#include "Playthrough.h"

#include <functional>
#include <vector>

namespace lbtest {

struct NamedFlow {
  const char* name;
  std::function<void(Playthrough&)> play;
};

/// The flows of presses on the beat, the game-over cause and the sync pad.
const std::vector<NamedFlow>& TakeoffFlows();

}  // namespace lbtest
