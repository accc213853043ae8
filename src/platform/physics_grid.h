// Uniform grid over the ground plane, used by the physics service to find the
// colliders near a point without scanning them all.
//
// Internal to physics_world.cpp. It stores slot numbers only, each in exactly
// one cell chosen by the slot's (x, z) centre; what a slot is, and whether it
// really touches a query, is the caller's business: a query returns every slot
// in the cells it covers, and the caller widens the query by the largest
// bounding radius it stored and runs the exact test itself.
//
// Why this shape:
// - Height is left to the exact test: the game plays on a field a few hundred
//   units wide and a few high, so cells in y would multiply the cells a query
//   visits without pruning anything.
// - Cells hash into a fixed 128 x 128 table by wrapping their coordinates, so
//   neighbouring cells are neighbours in memory and the table never grows; two
//   cells 128 apart share a bucket and are told apart by the cell stored with
//   each slot. A hash map of cells would allocate as objects roam.
// - Buckets are intrusive doubly linked lists through per-slot links, so moving
//   a slot to another cell is O(1) and, once the link array has grown to the
//   slot count, allocation-free. Sorted per-cell arrays rebuilt before a query
//   would scan faster, but one rebuild per query is ruinous when the game
//   interleaves moves and queries within a tick.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace rd::physics_detail {

class SpatialGrid {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  static constexpr int kSideBits = 7;
  static constexpr int kSide = 1 << kSideBits;  // buckets per axis; a query wider than this is refused

  explicit SpatialGrid(float cellSize);

  float CellSize() const { return cellSize_; }
  // x and z must be finite.
  void Insert(uint32_t slot, float x, float z);
  void Move(uint32_t slot, float x, float z);
  void Erase(uint32_t slot);
  bool Has(uint32_t slot) const { return slot < links_.size() && links_[slot].inGrid; }

  // Calls fn(slot) once for every slot whose cell meets the rectangle
  // [minX, maxX] x [minZ, maxZ]. Returns false without calling fn when the
  // rectangle spans more than `maxCells` cells or more than kSide cells on an
  // axis, or is not finite: scanning everything is then the cheaper (or only
  // correct) answer, and the caller does that instead.
  template <class Fn>
  bool ForEachInRect(float minX, float minZ, float maxX, float maxZ, int64_t maxCells, Fn&& fn) const;

 private:
  struct Link {  // 16 bytes
    int32_t cx = 0;
    int32_t cz = 0;
    uint32_t prev = kNone;
    uint32_t next : 31 = kNone >> 1;
    uint32_t inGrid : 1 = 0;
  };
  static constexpr uint32_t kEnd = kNone >> 1;  // `next` of the last link in a bucket

  int32_t CellOf(float v) const;
  static uint32_t Bucket(int32_t cx, int32_t cz) {
    return (static_cast<uint32_t>(cx) & (kSide - 1)) | ((static_cast<uint32_t>(cz) & (kSide - 1)) << kSideBits);
  }
  void Attach(uint32_t slot, int32_t cx, int32_t cz);
  void Detach(uint32_t slot);

  float cellSize_;
  float invCellSize_;
  std::vector<uint32_t> heads_;  // kSide * kSide bucket heads, kEnd when empty
  std::vector<Link> links_;      // indexed by slot; grows to the highest slot inserted
};

inline int32_t SpatialGrid::CellOf(float v) const {
  // Clamped so that far-off coordinates still land in a valid int cell; they
  // only ever share buckets with each other, and the exact test sorts them out.
  const float c = std::floor(v * invCellSize_);
  constexpr float kLimit = 1073741824.0f;  // 2^30
  return static_cast<int32_t>(c < -kLimit ? -kLimit : (c > kLimit ? kLimit : c));
}

template <class Fn>
bool SpatialGrid::ForEachInRect(float minX, float minZ, float maxX, float maxZ, int64_t maxCells, Fn&& fn) const {
  if (!(std::isfinite(minX) && std::isfinite(minZ) && std::isfinite(maxX) && std::isfinite(maxZ))) return false;
  const int32_t x0 = CellOf(minX);
  const int32_t x1 = CellOf(maxX);
  const int32_t z0 = CellOf(minZ);
  const int32_t z1 = CellOf(maxZ);
  const int64_t w = int64_t{x1} - x0 + 1;
  const int64_t h = int64_t{z1} - z0 + 1;
  if (w > kSide || h > kSide || w * h > maxCells) return false;
  for (int32_t cz = z0; cz <= z1; ++cz) {
    for (int32_t cx = x0; cx <= x1; ++cx) {
      for (uint32_t s = heads_[Bucket(cx, cz)]; s != kEnd;) {
        const Link& link = links_[s];
        if (link.cx == cx && link.cz == cz) fn(s);
        s = link.next;
      }
    }
  }
  return true;
}

}  // namespace rd::physics_detail
