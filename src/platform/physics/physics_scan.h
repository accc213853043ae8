// Every collider of a physics world as a compact struct of arrays in id
// order, scanned whole by overlap queries when that is cheaper than visiting
// grid cells: with a few hundred colliders a vectorised pass over all of them
// beats any structure.
//
// Internal to physics_world.cpp, which owns the only instance and keeps it
// current with every change (the common move writes only here; the hot
// records catch up later): the list stores copies (centre, bounding
// radius, id, slot, and two layer selections) and knows nothing of shapes,
// Bullet or the grid. Its answer is the bounding-sphere test alone; the
// caller runs the exact test on candidates that are not plain spheres.
//
// Why this shape:
// - Entries are appended as colliders are added, and ids only grow, so entry
//   order is id order and a scan's hits need no sorting. Removing a collider
//   leaves a hole (both selections zero, so it never hits) rather than
//   shifting the tail; holes are squeezed out once they are half the list, so
//   a scan never reads more than twice the live count and the squeeze costs
//   O(1) per removal over time. A slot-ordered list would need the id
//   bitmap the grid path uses to restore order, which costs as much as the
//   scan at these sizes.
// - The layer selection is stored twice, with and without triggers (zero for
//   a disabled collider), so a query picks one array and the inner loop is a
//   load and an and, no flag tests.
// - The inner loop tests eight entries a step with SSE2 and gets their hits
//   as a bit mask, entering the store loop only for a step with a hit; tower
//   queries hit a few percent of the colliders, so most steps are a dozen
//   vector operations. Tried first: a loop the compiler vectorises that
//   writes a flag per entry and compacts each block of 64 with a conditional
//   increment (the benchmark's baseline); its compaction pass cost as much
//   as the tests, and the world lost to that baseline at 200 creeps. Without
//   SSE2 the plain loop below does the same work, entry by entry.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rd::physics_detail {

// The bounding-sphere test every overlap path runs, written once so that the
// scan, the grid and the full fallback round alike and agree to the bit:
// the squared distance sums x, y, z in that order, as glm::dot does.
inline bool BoundsMeet(float dx, float dy, float dz, float reach) {
  return dx * dx + dy * dy + dz * dz <= reach * reach;
}

// Bounding spheres and selections as a struct of arrays, by entry. The
// owner decides what an entry is (the list below: one per live collider in
// id order; the world's overlap snapshot: one per grid-filed collider in
// bucket order).
//
// Every array runs kPad entries past Size(), zero in the selections, so that
// ScanRange can test eight entries at a time up to the end of any range
// without a scalar tail; lanes past a range's end are masked off.
struct SphereColumns {
  static constexpr size_t kPad = 8;
  std::vector<float> x, y, z, bound;
  std::vector<uint32_t> all, solid;  // layer selections, see ScanList::SetSelect
  std::vector<uint32_t> id;
  std::vector<uint32_t> slot;

  size_t Size() const { return size; }
  void Resize(size_t n) {
    size = n;
    for (auto* v : {&x, &y, &z, &bound}) v->resize(n + kPad);
    for (auto* v : {&all, &solid, &id, &slot}) v->resize(n + kPad);
    for (size_t e = n; e < n + kPad; ++e) {
      all[e] = 0;
      solid[e] = 0;
    }
  }
  void Copy(size_t to, size_t from) {
    x[to] = x[from];
    y[to] = y[from];
    z[to] = z[from];
    bound[to] = bound[from];
    all[to] = all[from];
    solid[to] = solid[from];
    id[to] = id[from];
    slot[to] = slot[from];
  }

 private:
  size_t size = 0;
};

// Appends to out[count...] the entries in [begin, end) whose bounding sphere
// meets the sphere (c, radius) and whose selection meets mask, ascending,
// and returns the new count. withTriggers picks the selection; radius may be
// +infinity. out must have room for end - begin + 8 more; end must not
// exceed cols.Size().
//
// kDense says how a step with hits stores them. Dense writes all eight lanes
// and advances past the hits alone, for grid runs, where a third of the
// candidates hit and a loop over the set bits mispredicted its exit on
// nearly every step; it does so even for a step without hits, as half the
// steps of a snapshot run have none and the test for it mispredicted
// (the 10,000-creep tick was 3 to 5% faster without it). Sparse loops over the set bits, for whole-list scans,
// where a step rarely holds more than one hit and writing eight lanes made
// the 200-creep tick a tenth slower.
//
// kIds: write the entries' ids instead of their indices, for callers that
// need nothing else of a hit, which saves them a dependent load per hit.
template <bool kDense, bool kIds = false>
uint32_t ScanRange(const SphereColumns& cols, size_t begin, size_t end, glm::vec3 c, float radius,
                          uint32_t mask, bool withTriggers, uint32_t* out, uint32_t count) {
  const float* px = cols.x.data();
  const float* py = cols.y.data();
  const float* pz = cols.z.data();
  const float* pb = cols.bound.data();
  const uint32_t* sel = withTriggers ? cols.all.data() : cols.solid.data();
  const uint32_t* ids = cols.id.data();
  const auto label = [ids](size_t e) { return kIds ? ids[e] : static_cast<uint32_t>(e); };
  size_t j = begin;
#if defined(__SSE2__)
  // Eight entries a step; the hit lanes come out as an 8-bit mask. Same operations in
  // the same order as BoundsMeet, so the answers are the same to the bit.
  const __m128 qx = _mm_set1_ps(c.x);
  const __m128 qy = _mm_set1_ps(c.y);
  const __m128 qz = _mm_set1_ps(c.z);
  const __m128 qr = _mm_set1_ps(radius);
  const __m128i qm = _mm_set1_epi32(static_cast<int>(mask));
  const __m128i zero = _mm_setzero_si128();
  const auto lanes = [&](size_t k) {
    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(px + k), qx);
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(py + k), qy);
    const __m128 dz = _mm_sub_ps(_mm_loadu_ps(pz + k), qz);
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    const __m128 reach = _mm_add_ps(qr, _mm_loadu_ps(pb + k));
    const __m128 near = _mm_cmple_ps(d2, _mm_mul_ps(reach, reach));
    const __m128i off =
        _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sel + k)), qm), zero);
    return static_cast<unsigned>(_mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(off), near)));
  };
  for (; j < end; j += 8) {
    unsigned bits = lanes(j) | (lanes(j + 4) << 4);
    if (end - j < 8) bits &= (1u << (end - j)) - 1;
    if constexpr (kDense) {
      for (unsigned k = 0; k < 8; ++k) {
        out[count] = label(j + k);
        count += (bits >> k) & 1u;
      }
    } else {
      if (bits == 0) continue;
      for (; bits; bits &= bits - 1) out[count++] = label(j + std::countr_zero(bits));
    }
  }
  return count;
#else
  for (; j < end; ++j) {
    out[count] = label(j);
    count += ((sel[j] & mask) != 0) & BoundsMeet(px[j] - c.x, py[j] - c.y, pz[j] - c.z, radius + pb[j]);
  }
  return count;
#endif
}

class ScanList {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  size_t Size() const { return cols_.Size(); }
  uint32_t IdAt(uint32_t e) const { return cols_.id[e]; }
  uint32_t SlotAt(uint32_t e) const { return cols_.slot[e]; }
  // Whether the entry's shape is more than its bounding sphere, so a hit
  // needs the exact test; ExactCount() lets a scan skip that pass at once.
  bool ExactAt(uint32_t e) const { return exact_[e] != 0; }
  size_t ExactCount() const { return exactCount_; }

  // id must exceed every id appended before. May allocate; nothing else does.
  uint32_t Append(uint32_t id, uint32_t slot) {
    const size_t e = cols_.Size();
    cols_.Resize(e + 1);
    cols_.id[e] = id;
    cols_.slot[e] = slot;
    exact_.push_back(0);
    const size_t room = e + 1 + SphereColumns::kPad;
    if (hits_.size() < room) hits_.resize(std::max(room, 2 * hits_.size()));
    return static_cast<uint32_t>(e);
  }

  void SetBounds(uint32_t e, glm::vec3 center, float bound) {
    cols_.x[e] = center.x;
    cols_.y[e] = center.y;
    cols_.z[e] = center.z;
    cols_.bound[e] = bound;
  }
  // all: the layer bit, or 0 while the collider is inactive; solid: the
  // same, but also 0 for a trigger.
  void SetSelect(uint32_t e, uint32_t all, uint32_t solid) {
    cols_.all[e] = all;
    cols_.solid[e] = solid;
  }

  void SetExact(uint32_t e, bool exact) {
    exactCount_ += size_t{exact} - size_t{exact_[e]};
    exact_[e] = exact;
  }

  void Erase(uint32_t e) {
    SetExact(e, false);
    cols_.all[e] = 0;
    cols_.solid[e] = 0;
    cols_.slot[e] = kNone;
    ++holes_;
  }

  bool WantsSqueeze() const { return holes_ >= 16 && 2 * holes_ >= cols_.Size(); }
  // Drops the holes, keeping order; moved(slot, entry) is told every live
  // entry's new index.
  template <class Fn>
  void Squeeze(Fn&& moved) {
    uint32_t to = 0;
    for (uint32_t e = 0; e < cols_.Size(); ++e) {
      if (cols_.slot[e] == kNone) continue;
      cols_.Copy(to, e);
      exact_[to] = exact_[e];
      moved(cols_.slot[to], to);
      ++to;
    }
    cols_.Resize(to);
    exact_.resize(to);
    holes_ = 0;
  }

  // The whole list through ScanRange; the entries land in Hits().
  uint32_t Scan(glm::vec3 c, float radius, uint32_t mask, bool withTriggers) {
    return ScanRange<false>(cols_, 0, cols_.Size(), c, radius, mask, withTriggers, hits_.data(), 0);
  }
  const uint32_t* Hits() const { return hits_.data(); }
  const SphereColumns& Columns() const { return cols_; }

 private:
  SphereColumns cols_;
  std::vector<uint8_t> exact_;  // by entry, see ExactAt
  size_t exactCount_ = 0;
  std::vector<uint32_t> hits_;  // Scan's output, never shorter than the list
  size_t holes_ = 0;
};

}  // namespace rd::physics_detail
