// Sorting a query's few hits into id order in SSE2 registers: up to 64 ids,
// each below kSmallIdLimit, by a fixed network of 16-bit min and max steps.
//
// Internal to physics_world.cpp, whose batched overlaps find a few dozen
// colliders at a time in cell order and must hand them back in id order.
// It owns no state and knows nothing of the world: it sorts the numbers it
// is given in the buffer it is given.
//
// Why this shape:
// - The hits of a snapshot query come as a couple of dozen ascending runs,
//   one per cell, with ids spread over the whole world, so no run order
//   helps. Marking them in an id bitmap and reading the set bits back cost
//   about nine cycles a hit (two read-modify-writes, then a loop step per
//   hit). A network costs a fixed number of vector steps with no branch on
//   the data: about 300 for up to 32 ids, 870 for up to 64 (some 90 and 230
//   cycles), which is less than the bitmap from about ten hits on; below
//   that the world keeps the bitmap (see kNetworkFrom there). Rejected: a
//   branchless merge of the per-cell runs (about as many steps as the
//   bitmap), counting ranks (quadratic) and comparison sorts (a
//   misprediction every other step).
// - 16-bit lanes: eight ids a register, so 64 ids fit in eight registers and
//   the whole sort stays in them. SSE2 only has signed 16-bit min and max,
//   so an id travels as id - 32768, which keeps the order; the padding is
//   the largest key, the id kSmallIdLimit, which no sorted id may reach.
// - Columns first: the registers are sorted lane by lane by a small
//   network, then transposed so that each register holds a sorted run of
//   eight (see Sort64 and Sort32), and rounds of bitonic merges join the
//   runs (8 + 8, 16 + 16, 32 + 32).
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rd::physics_detail {

// Ids at or above this take another path: the network's lanes hold
// id - 32768 in 16 bits, and the padding is this id's key.
inline constexpr uint32_t kSmallIdLimit = 0xFFFFu;
inline constexpr uint32_t kSmallSortMax = 64;

#if defined(__SSE2__)
namespace id_sort {

inline void Exchange(__m128i& a, __m128i& b) {
  const __m128i lo = _mm_min_epi16(a, b);
  b = _mm_max_epi16(a, b);
  a = lo;
}
// Lanes where `mask` is set from a, the others from b.
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline __m128i Reverse(__m128i v) {
  v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
}
// A register whose eight lanes are bitonic, sorted ascending: the last three
// levels of a bitonic merge, at lane distances 4, 2 and 1.
inline __m128i MergeLanes(__m128i v) {
  __m128i t = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
  v = _mm_unpacklo_epi64(_mm_min_epi16(v, t), _mm_max_epi16(v, t));
  t = _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1));
  const __m128i evenDwords = _mm_set_epi32(0, -1, 0, -1);
  v = Select(evenDwords, _mm_min_epi16(v, t), _mm_max_epi16(v, t));
  t = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
  const __m128i evenWords = _mm_set1_epi32(0x0000FFFF);
  return Select(evenWords, _mm_min_epi16(v, t), _mm_max_epi16(v, t));
}
// r[0..n) bitonic across registers (n a power of two, 1 to 8): sorted.
// Templates, so that every loop unrolls and r stays in registers.
template <int n>
inline void MergeRegisters(__m128i* r) {
  if constexpr (n > 1) {
#pragma GCC unroll 8
    for (int i = 0; i < n / 2; ++i) Exchange(r[i], r[i + n / 2]);
    MergeRegisters<n / 2>(r);
    MergeRegisters<n / 2>(r + n / 2);
  } else {
    r[0] = MergeLanes(r[0]);
  }
}
// Two sorted runs of n registers each, r[0..n) and r[n..2n): one sorted run.
template <int n>
inline void MergeRuns(__m128i* r) {
#pragma GCC unroll 8
  for (int i = 0; i < n / 2; ++i) {
    const __m128i a = Reverse(r[n + i]);
    r[n + i] = Reverse(r[2 * n - 1 - i]);
    r[2 * n - 1 - i] = a;
  }
  if constexpr (n % 2) r[n] = Reverse(r[n]);
#pragma GCC unroll 8
  for (int i = 0; i < n; ++i) Exchange(r[i], r[n + i]);
  MergeRegisters<n>(r);
  MergeRegisters<n>(r + n);
}
inline void Transpose(__m128i* r) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

}  // namespace id_sort
#endif

#if defined(__SSE2__)
namespace id_sort {

// ids[0, 8k) as keys into k registers, and back.
template <int k>
inline void Load(const uint32_t* ids, __m128i* r) {
  const __m128i bias = _mm_set1_epi32(0x8000);
#pragma GCC unroll 8
  for (int i = 0; i < k; ++i) {
    const __m128i a = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + 8 * i)), bias);
    const __m128i b = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + 8 * i + 4)), bias);
    r[i] = _mm_packs_epi32(a, b);
  }
}
template <int k>
inline void Store(const __m128i* r, uint32_t* ids) {
  const __m128i bias = _mm_set1_epi32(0x8000);
#pragma GCC unroll 8
  for (int i = 0; i < k; ++i) {
    // Sign-extend the key, then undo the bias.
    const __m128i sign = _mm_srai_epi16(r[i], 15);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ids + 8 * i), _mm_add_epi32(_mm_unpacklo_epi16(r[i], sign), bias));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ids + 8 * i + 4), _mm_add_epi32(_mm_unpackhi_epi16(r[i], sign), bias));
  }
}

// 64 keys: the eight columns sorted by the 19-step network for eight
// (Batcher's odd-even merge sort), transposed into eight sorted runs, then
// merged. Spelled out: as a loop over a table GCC kept r in memory.
inline void Sort64(__m128i* r) {
  Exchange(r[0], r[1]), Exchange(r[2], r[3]), Exchange(r[4], r[5]), Exchange(r[6], r[7]);
  Exchange(r[0], r[2]), Exchange(r[1], r[3]), Exchange(r[4], r[6]), Exchange(r[5], r[7]);
  Exchange(r[1], r[2]), Exchange(r[5], r[6]);
  Exchange(r[0], r[4]), Exchange(r[1], r[5]), Exchange(r[2], r[6]), Exchange(r[3], r[7]);
  Exchange(r[2], r[4]), Exchange(r[3], r[5]);
  Exchange(r[1], r[2]), Exchange(r[3], r[4]), Exchange(r[5], r[6]);
  Transpose(r);
  MergeRuns<1>(r), MergeRuns<1>(r + 2), MergeRuns<1>(r + 4), MergeRuns<1>(r + 6);
  MergeRuns<2>(r), MergeRuns<2>(r + 4);
  MergeRuns<4>(r);
}

// 32 keys: the columns of four registers sorted by the 5-step network for
// four, two columns packed per register (two sorted runs of four each),
// each register merged in its lanes, then the four runs of eight merged:
// about a third of Sort64's steps.
inline void Sort32(__m128i* r) {
  Exchange(r[0], r[1]), Exchange(r[2], r[3]);
  Exchange(r[0], r[2]), Exchange(r[1], r[3]);
  Exchange(r[1], r[2]);
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  r[0] = _mm_unpacklo_epi32(a0, a2);  // columns 0 and 1
  r[1] = _mm_unpackhi_epi32(a0, a2);  // 2 and 3
  r[2] = _mm_unpacklo_epi32(a1, a3);
  r[3] = _mm_unpackhi_epi32(a1, a3);
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    // The upper run reversed makes the register bitonic.
    r[i] = MergeLanes(_mm_shufflehi_epi16(r[i], _MM_SHUFFLE(0, 1, 2, 3)));
  }
  MergeRuns<1>(r), MergeRuns<1>(r + 2);
  MergeRuns<2>(r);
}

}  // namespace id_sort
#endif

// Sorts ids[0, n) ascending, in place. n must not exceed kSmallSortMax, and
// every id must be below kSmallIdLimit. ids must have room for kSmallSortMax
// entries: the ones past n are overwritten.
inline void SortSmallIds(uint32_t* ids, uint32_t n) {
#if defined(__SSE2__)
  using namespace id_sort;
  __m128i r[8];
  if (n <= kSmallSortMax / 2) {
    std::fill(ids + n, ids + kSmallSortMax / 2, kSmallIdLimit);
    Load<4>(ids, r);
    Sort32(r);
    Store<4>(r, ids);
    return;
  }
  std::fill(ids + n, ids + kSmallSortMax, kSmallIdLimit);
  Load<8>(ids, r);
  Sort64(r);
  Store<8>(r, ids);
#else
  std::sort(ids, ids + n);
#endif
}

}  // namespace rd::physics_detail
