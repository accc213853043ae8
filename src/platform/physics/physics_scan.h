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
// - The inner loop writes a flag per entry for a block of 64 and then
//   compacts only blocks with a hit, by a store and a conditional increment:
//   the flag loop vectorises, and tower queries hit a few percent of the
//   colliders, so most blocks cost nothing more.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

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
    for (size_t base = 0; base < n; base += kBlock) {
      const size_t len = std::min(kBlock, n - base);
      uint32_t flag[kBlock];
      uint32_t any = 0;
      for (size_t i = 0; i < len; ++i) {
        const size_t j = base + i;
        const uint32_t hit = ((sel[j] & mask) != 0) & BoundsMeet(px[j] - c.x, py[j] - c.y, pz[j] - c.z, radius + pb[j]);
        flag[i] = hit;
        any |= hit;
      }
      if (!any) continue;
      for (size_t i = 0; i < len; ++i) {
        out[count] = static_cast<uint32_t>(base + i);
        count += flag[i];
      }
    }
    return count;
  }
  const uint32_t* Hits() const { return hits_.data(); }

 private:
  static constexpr size_t kBlock = 64;

  std::vector<float> x_, y_, z_, bound_;  // by entry: bounding sphere
  std::vector<uint32_t> all_, solid_;     // by entry: layer selections, see SetSelect
  std::vector<uint32_t> id_;              // by entry, ascending
  std::vector<uint32_t> slot_;            // by entry; kNone for a hole
  std::vector<uint32_t> hits_;            // Scan's output, never shorter than the list
  size_t holes_ = 0;
};

}  // namespace rd::physics_detail
