// Compiles tests/support/Precompiled.h into the precompiled header the test programs share.
#include "support/Precompiled.h"
