// Allocations per call of a tick, averaged over ten calls and counted at
// the malloc level (tests/support/alloc_counter.h): what the creep and
// battle benches subtract as the engine's own share. Bench-only.
#pragma once

#include "support/alloc_counter.h"

namespace rd::bench {

template <typename F>
double CountAllocs(F tick) {
  constexpr int kTicks = 10;
  alloc::AllocationScope scope;
  for (int i = 0; i < kTicks; ++i) tick();
  return static_cast<double>(scope.Allocations()) / kTicks;
}

}  // namespace rd::bench
