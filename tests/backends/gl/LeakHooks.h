// Opening the test window with the system libraries' lifetime allocations kept out of the
// leak report (see LeakHooks.cpp).
#pragma once

#include "backends/sdl/SdlWindow.h"

#include <memory>

namespace lb::test {

/// SdlWindow::Create, with leak checking paused while SDL, X and GL set themselves up.
std::unique_ptr<SdlWindow> OpenTestWindow(const WindowConfig& config);

/// Runs the process's one leak check now, while the GL driver is still loaded (its stacks can
/// then be read); the check at exit is skipped. A no-op without AddressSanitizer.
void CheckLeaksNow();

}  // namespace lb::test
