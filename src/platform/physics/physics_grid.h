// Uniform grid over the ground plane, used by the physics service to find the
// colliders near a point without scanning them all.
//
// Internal to physics_world.cpp. The grid owns the caller's hot record
// (`Item`) for every slot, in one dense array, so a query reads a candidate's
// record without a second lookup. A slot is linked into exactly one cell,
// chosen by the (x, z) the caller passes; what touches a query is the
// caller's business: a query yields every linked slot in the buckets it
// covers, and the caller widens the query by the largest bounding radius it
// linked and runs the exact test itself.
//
// Why this shape:
// - Height is left to the exact test: the game plays on a field a few hundred
//   units wide and a few high, so cells in y would multiply the cells a query
//   visits without pruning anything.
// - Cells hash into a fixed 128 x 128 table by wrapping their coordinates, so
//   neighbouring cells are neighbours in memory and the table never grows. Two
//   cells 128 apart share a bucket; a query yields both, and the caller's
//   distance test drops the far one. That only costs time on fields over 128
//   cells wide, and keeps cell numbers out of the records the query reads. A
//   hash map of cells would allocate as objects roam.
// - A bucket is one cache line holding up to 14 slot numbers, with a linked
//   list through per-slot links for any beyond that. Moving a slot to another
//   cell is O(1) and never allocates, and a query reads a bucket's slots at
//   once, so the loads of their records overlap. Tried and dropped: a
//   linked list alone (every record load waits for the previous one; queries
//   took 70% longer) and copies of the records inside the buckets (queries
//   no faster, and every SetPose paid a store into a random bucket, 60%
//   dearer). Growable per-cell arrays would allocate whenever a cell
//   outgrows its capacity; sorted arrays rebuilt before every query would be
//   ruinous when the game interleaves moves and queries within a tick (the
//   world's overlap snapshot, physics_snapshot.h, is such an array, built
//   on cells of its own only for batches of queries).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace rd::physics_detail {

// Item: the caller's per-slot record; queries hand out records alone.
template <class Item>
class SpatialGrid {
 public:
  static constexpr int kSideBits = 7;
  static constexpr int kSide = 1 << kSideBits;  // buckets per axis; a query wider than this is refused

  // cellSize: positive and finite, in world units.
  explicit SpatialGrid(float cellSize)
      : cellSize_(cellSize),
        invCellSize_(1.0f / cellSize_),
        buckets_(size_t{kSide} * kSide) {}

  float CellSize() const { return cellSize_; }

  // Slots are dense: AddSlot appends one, unlinked, and returns its number.
  uint32_t AddSlot() {
    items_.emplace_back();
    links_.emplace_back();
    return static_cast<uint32_t>(items_.size() - 1);
  }
  size_t SlotCount() const { return items_.size(); }
  Item& operator[](uint32_t slot) { return items_[slot]; }
  const Item& operator[](uint32_t slot) const { return items_[slot]; }

  bool Linked(uint32_t slot) const { return links_[slot].pos != kUnlinked; }
  // Links the slot into the cell of (x, z), or moves it there; x and z must be
  // finite. Nothing happens when the cell is unchanged, the common case for a
  // move within one tick.
  void Place(uint32_t slot, float x, float z) {
    const int16_t cx = CellOf(x);
    const int16_t cz = CellOf(z);
    Link& link = links_[slot];
    if (link.pos != kUnlinked) {
      if (link.cx == cx && link.cz == cz) return;
      Detach(slot);
    }
    Attach(slot, cx, cz);
  }
  void Unlink(uint32_t slot) {
    if (links_[slot].pos != kUnlinked) Detach(slot);
  }

  // Calls fn(item) once for every linked slot in a bucket of a cell that
  // meets the disk of radius r around (x, z): row by row, only the cells the
  // disk reaches, which skips a fifth of the square's cells at query sizes.
  // Returns false without calling fn when the disk's square spans more than
  // `maxCells` cells or more than kSide cells on an axis (a bucket would come
  // up twice), or is not finite: scanning everything is then the cheaper (or
  // only correct) answer, and the caller does that instead.
  template <class Fn>
  bool ForEachInDisk(float x, float z, float r, int64_t maxCells, Fn&& fn) const {
    return ForEachBucketRun(x, z, r, maxCells, [&](uint32_t first, uint32_t last) {
      const Item* items = items_.data();
      for (uint32_t b = first; b <= last; ++b) {
        const Bucket& bucket = buckets_[b];
        // Locals, because fn's stores could alias the bucket as far as the
        // compiler knows, which would reload both on every candidate.
        const uint32_t count = bucket.count;
        for (uint32_t i = 0; i < count; ++i) fn(items[bucket.slots[i]]);
        for (uint32_t s = bucket.overflow; s != kEnd; s = links_[s].next) fn(items[s]);
      }
    });
  }

  // The buckets ForEachInDisk visits, as runs of consecutive bucket numbers:
  // fn(first, last), inclusive, at most two per row of cells (two when the
  // row wraps around the table). Same refusals and return value.
  template <class Fn>
  bool ForEachBucketRun(float x, float z, float r, int64_t maxCells, Fn&& fn) const {
    if (!(std::isfinite(x) && std::isfinite(z) && std::isfinite(r))) return false;
    const int32_t z0 = CellOf(z - r);
    const int32_t z1 = CellOf(z + r);
    const int64_t w = int64_t{CellOf(x + r)} - CellOf(x - r) + 1;
    const int64_t h = int64_t{z1} - z0 + 1;
    if (w > kSide || h > kSide || w * h > maxCells) return false;
    for (int32_t cz = z0; cz <= z1; ++cz) {
      // Nearest z of this row of cells to the centre, and the disk's half
      // width there.
      const float lo = cz * cellSize_;
      const float dz = z < lo ? lo - z : std::max(0.0f, z - (lo + cellSize_));
      const float half = std::sqrt(std::max(0.0f, r * r - dz * dz));
      const int32_t x0 = CellOf(x - half);
      const int32_t x1 = CellOf(x + half);
      const uint32_t first = BucketOf(x0, cz);
      const uint32_t last = BucketOf(x1, cz);
      if (first <= last) {
        fn(first, last);
      } else {
        fn(first, first | (kSide - 1));
        fn(last & ~uint32_t{kSide - 1}, last);
      }
    }
    return true;
  }


 private:
  static constexpr uint32_t kEnd = 0xFFFFFFFFu;
  static constexpr uint32_t kInline = 14;
  static constexpr uint8_t kInOverflow = 0xFE;
  static constexpr uint8_t kUnlinked = 0xFF;

  struct alignas(64) Bucket {
    uint32_t count = 0;        // slots[0, count) are in use
    uint32_t overflow = kEnd;  // head of the list of slots beyond kInline
    uint32_t slots[kInline] = {};
  };
  static_assert(sizeof(Bucket) == 64);

  // Where a slot is filed; read by moves, never by queries except to follow
  // an overflow list.
  struct Link {
    uint32_t prev = kEnd;  // overflow list, used only while pos == kInOverflow
    uint32_t next = kEnd;
    int16_t cx = 0;
    int16_t cz = 0;
    uint8_t pos = kUnlinked;  // index in the bucket's slots, kInOverflow or kUnlinked
  };

  // Cell coordinates are clamped to 16 bits (+-32767 cells, over 100,000
  // units at the default size) to keep links small. Anything beyond shares
  // the edge cells with its neighbours out there; the exact test sorts them
  // out. The clamp also keeps the truncating cast defined; v must not be NaN.
  int16_t CellOf(float v) const {
    constexpr float kLimit = 32767.0f;
    const float c = std::clamp(v * invCellSize_, -kLimit, kLimit);
    const auto i = static_cast<int32_t>(c);
    return static_cast<int16_t>(i - (c < static_cast<float>(i)));
  }
  static uint32_t BucketOf(int32_t cx, int32_t cz) {
    return (static_cast<uint32_t>(cx) & (kSide - 1)) | ((static_cast<uint32_t>(cz) & (kSide - 1)) << kSideBits);
  }

  void Attach(uint32_t slot, int16_t cx, int16_t cz) {
    Link& link = links_[slot];
    Bucket& bucket = buckets_[BucketOf(cx, cz)];
    link.cx = cx;
    link.cz = cz;
    if (bucket.count < kInline) {
      link.pos = static_cast<uint8_t>(bucket.count);
      bucket.slots[bucket.count++] = slot;
      return;
    }
    link.pos = kInOverflow;
    link.prev = kEnd;
    link.next = bucket.overflow;
    if (bucket.overflow != kEnd) links_[bucket.overflow].prev = slot;
    bucket.overflow = slot;
  }

  void Detach(uint32_t slot) {
    Link& link = links_[slot];
    Bucket& bucket = buckets_[BucketOf(link.cx, link.cz)];
    const uint8_t pos = link.pos;
    if (pos == kInOverflow) {
      Unchain(bucket, slot);
      link.pos = kUnlinked;
      return;
    }
    const uint32_t last = bucket.slots[--bucket.count];
    bucket.slots[pos] = last;
    links_[last].pos = pos;
    link.pos = kUnlinked;  // after the line above: `last` may be this slot
    // Keep the line full before the list, so overflow stays the exception.
    if (bucket.overflow != kEnd) {
      const uint32_t moved = bucket.overflow;
      Unchain(bucket, moved);
      links_[moved].pos = static_cast<uint8_t>(bucket.count);
      bucket.slots[bucket.count++] = moved;
    }
  }

  void Unchain(Bucket& bucket, uint32_t slot) {
    Link& link = links_[slot];
    if (link.prev != kEnd) {
      links_[link.prev].next = link.next;
    } else {
      bucket.overflow = link.next;
    }
    if (link.next != kEnd) links_[link.next].prev = link.prev;
    link.prev = kEnd;
    link.next = kEnd;
  }

  float cellSize_;
  float invCellSize_;
  std::vector<Bucket> buckets_;  // kSide * kSide, 1 MiB
  std::vector<Item> items_;      // by slot
  std::vector<Link> links_;      // by slot
};

}  // namespace rd::physics_detail
