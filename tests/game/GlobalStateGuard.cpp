// Every test of this program runs under the global-state guard.
#include "GlobalStateGuard.h"

namespace {
const bool kGuarded = testing_support::GlobalStateGuard::install();
} // namespace
