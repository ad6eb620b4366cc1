// The game's short sound effects and jingles. Each function renders one finished clip:
// faded at both ends, peak-normalised to its own level so the effects sit together.
#pragma once

#include "Dsp.h"

namespace lb::assetgen {

Buffer ButtonClick();
Buffer Coin();
/// Short falling sting at the end of a run.
Buffer GameOverSting();
/// The menu layer's longer game-over jingle: the sting resolving onto a minor chord.
Buffer GameOverJingle();
Buffer Tick();
Buffer Rewarded();
Buffer Unlock();
Buffer Jump();
Buffer ScoreBlip();

}  // namespace lb::assetgen
