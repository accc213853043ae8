// Every collider of a physics world as a compact struct of arrays in id
// order, scanned whole by overlap queries when that is cheaper than visiting
// grid cells: with a few hundred colliders a vectorised pass over all of them
// beats any structure.
//
// Internal to physics_world.cpp, which owns the only instance and keeps it
// in step with its hot records: the list stores copies (centre, bounding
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

class ScanList {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  size_t Size() const { return id_.size(); }
  size_t Holes() const { return holes_; }
  uint32_t IdAt(uint32_t e) const { return id_[e]; }
  uint32_t SlotAt(uint32_t e) const { return slot_[e]; }

  // id must exceed every id appended before. May allocate; nothing else does.
  uint32_t Append(uint32_t id, uint32_t slot) {
    x_.push_back(0.0f);
    y_.push_back(0.0f);
    z_.push_back(0.0f);
    bound_.push_back(0.0f);
    all_.push_back(0);
    solid_.push_back(0);
    id_.push_back(id);
    slot_.push_back(slot);
    if (hits_.size() < id_.size()) hits_.resize(std::max(id_.size(), 2 * hits_.size()));
    return static_cast<uint32_t>(id_.size() - 1);
  }

  void SetBounds(uint32_t e, glm::vec3 center, float bound) {
    x_[e] = center.x;
    y_[e] = center.y;
    z_[e] = center.z;
    bound_[e] = bound;
  }
  // all: the layer bit, or 0 while the collider is inactive; solid: the
  // same, but also 0 for a trigger.
  void SetSelect(uint32_t e, uint32_t all, uint32_t solid) {
    all_[e] = all;
    solid_[e] = solid;
  }

  void Erase(uint32_t e) {
    all_[e] = 0;
    solid_[e] = 0;
    slot_[e] = kNone;
    ++holes_;
  }

  bool WantsSqueeze() const { return holes_ >= 16 && 2 * holes_ >= id_.size(); }
  // Drops the holes, keeping order; moved(slot, entry) is told every live
  // entry's new index.
  template <class Fn>
  void Squeeze(Fn&& moved) {
    uint32_t to = 0;
    for (uint32_t e = 0; e < id_.size(); ++e) {
      if (slot_[e] == kNone) continue;
      x_[to] = x_[e];
      y_[to] = y_[e];
      z_[to] = z_[e];
      bound_[to] = bound_[e];
      all_[to] = all_[e];
      solid_[to] = solid_[e];
      id_[to] = id_[e];
      slot_[to] = slot_[e];
      moved(slot_[to], to);
      ++to;
    }
    for (auto* v : {&x_, &y_, &z_, &bound_}) v->resize(to);
    for (auto* v : {&all_, &solid_, &id_, &slot_}) v->resize(to);
    holes_ = 0;
  }

  // Entries whose bounding sphere meets the sphere (c, radius) and whose
  // selection meets mask, ascending; returns how many, in Hits().
  // withTriggers picks the selection. radius may be +infinity.
  uint32_t Scan(glm::vec3 c, float radius, uint32_t mask, bool withTriggers) {
    const size_t n = id_.size();
    const float* px = x_.data();
    const float* py = y_.data();
    const float* pz = z_.data();
    const float* pb = bound_.data();
    const uint32_t* sel = withTriggers ? all_.data() : solid_.data();
    uint32_t* out = hits_.data();
    uint32_t count = 0;
    size_t j = 0;
#if defined(__SSE2__)
    // Eight entries a step; the hit lanes come out as an 8-bit mask, and
    // only a step with a hit enters the loop that writes them. Same operations in the same order
    // as BoundsMeet, so the answers are the same to the bit.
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
      const __m128i off = _mm_cmpeq_epi32(
          _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sel + k)), qm), zero);
      return static_cast<unsigned>(_mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(off), near)));
    };
    for (; j + 8 <= n; j += 8) {
      for (unsigned bits = lanes(j) | (lanes(j + 4) << 4); bits; bits &= bits - 1) {
        out[count++] = static_cast<uint32_t>(j + std::countr_zero(bits));
      }
    }
#endif
    for (; j < n; ++j) {
      out[count] = static_cast<uint32_t>(j);
      count += ((sel[j] & mask) != 0) & BoundsMeet(px[j] - c.x, py[j] - c.y, pz[j] - c.z, radius + pb[j]);
    }
    return count;
  }
  const uint32_t* Hits() const { return hits_.data(); }

 private:

  std::vector<float> x_, y_, z_, bound_;  // by entry: bounding sphere
  std::vector<uint32_t> all_, solid_;     // by entry: layer selections, see SetSelect
  std::vector<uint32_t> id_;              // by entry, ascending
  std::vector<uint32_t> slot_;            // by entry; kNone for a hole
  std::vector<uint32_t> hits_;            // Scan's output, never shorter than the list
  size_t holes_ = 0;
};

}  // namespace rd::physics_detail
