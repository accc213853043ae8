/*
 * Spreads a 64-bit seed over four state words and turns draws from them into floats and ints. Both
 * ranges take their bits from NextU32, so the order of calls decides the results. An empty range
 * returns without drawing, while an int range may draw more than once.
 */
#include "platform/core/random.h"

namespace rd {
namespace {

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

void Rng::Seed(uint64_t seed) {
  uint64_t x = seed;
  uint64_t a = SplitMix(x), b = SplitMix(x);
  s_[0] = static_cast<uint32_t>(a);
  s_[1] = static_cast<uint32_t>(a >> 32);
  s_[2] = static_cast<uint32_t>(b);
  s_[3] = static_cast<uint32_t>(b >> 32);
  // An all-zero state maps to itself and would yield zero forever.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Rng::NextU32() {
  uint32_t result = Rotl(s_[1] * 5, 7) * 9;
  // Saved before s_[1] changes; the xors below read words already updated, so their order matters.
  uint32_t t = s_[1] << 9;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 11);
  return result;
}

float Rng::Value01() {
  // 24 bits map exactly onto floats; dividing by 2^24 - 1 makes 1 reachable,
  // as a closed range needs.
  return static_cast<float>(NextU32() >> 8) * (1.0f / 16777215.0f);
}

float Rng::Range(float lo, float hi) {
  if (!(hi > lo)) return lo;
  float r = lo + (hi - lo) * Value01();
  return r > hi ? hi : r;
}

int Rng::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Widened first, since hi - lo can exceed an int.
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo);
  // Lemire's multiply-and-reject: unbiased without a division per draw.
  uint64_t m = static_cast<uint64_t>(NextU32()) * span;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < span) {
    // This is 2^32 mod span: for span 6 it is 4, so low words 0 to 3 are redrawn, leaving each
    // result equally many inputs.
    uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      m = static_cast<uint64_t>(NextU32()) * span;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int>(lo + static_cast<int64_t>(m >> 32));
}

uint64_t Rng::StateHash() const {
  return (static_cast<uint64_t>(s_[0]) << 32 | s_[1]) ^ ((static_cast<uint64_t>(s_[2]) << 32 | s_[3]) * 0x9E3779B97F4A7C15ull);
}

Rng& Random::Stream() {
  static Rng stream(1);  // Lives for the process; reseeded per level run.
  return stream;
}

}  // namespace rd
