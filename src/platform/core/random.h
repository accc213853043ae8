// Seeded randomness. The game draws from one stream per level run (Random),
// reseeded when a scene loads, so the same seed and input replay the same
// level. The generator and its conversions are our own (xoshiro128**), not the
// standard library's distributions, whose results differ between library
// implementations and would break pinned state hashes.
#pragma once

#include <cstdint>

namespace rd {

class Rng {
 public:
  explicit Rng(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);

  uint32_t NextU32();
  // Uniform over the closed range [lo, hi]; lo when hi <= lo.
  float Range(float lo, float hi);
  // Uniform over the half-open range [lo, hi); lo when hi <= lo.
  int Range(int lo, int hi);
  // Uniform in [0, 1].
  float Value01();

  // The complete state, for hashing and resuming.
  uint64_t StateHash() const;

 private:
  uint32_t s_[4];
};

// The level stream. Statics here live for the process; the runner and the
// scene loader reseed them.
class Random {
 public:
  static void Seed(uint64_t seed) { Stream().Seed(seed); }
  static float Range(float lo, float hi) { return Stream().Range(lo, hi); }
  static int Range(int lo, int hi) { return Stream().Range(lo, hi); }
  static float Value() { return Stream().Value01(); }
  static Rng& Stream();
};

}  // namespace rd
