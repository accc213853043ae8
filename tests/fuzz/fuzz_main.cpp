// The entry point of one fuzz program: REDOUBT_FUZZ_TARGET (set by
// tests/fuzz/CMakeLists.txt) picks the reader from the shared table. Built
// only in the fuzz preset, where the fuzzer library supplies main().
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Looked up once; the table is static and outlives every call.
  static const rd::fuzz::FuzzTarget* target = [] {
    const rd::fuzz::FuzzTarget* t = rd::fuzz::FindFuzzTarget(REDOUBT_FUZZ_TARGET);
    if (!t) {
      std::fprintf(stderr, "no fuzz target named %s\n", REDOUBT_FUZZ_TARGET);
      std::abort();
    }
    return t;
  }();
  rd::fuzz::RunOne(*target, std::span<const uint8_t>(data, size));
  return 0;
}
