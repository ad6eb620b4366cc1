// A display for tests and benchmarks that draw: the one in DISPLAY, or else a private Xvfb
// started on a free display number (Xvfb picks it: -displayfd) and stopped at exit.
#pragma once

#include <string>

namespace lb::test {

/// Makes sure DISPLAY names a usable X server, starting Xvfb when DISPLAY is unset. False
/// with a reason in `why` when there is none (Xvfb missing or failing to start). Idempotent.
bool EnsureDisplay(std::string& why);

/// Stops the Xvfb this process started, if any (also done at exit).
void StopDisplay();

}  // namespace lb::test
