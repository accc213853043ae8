// A bucket-sorted copy of the grid-filed colliders' bounding spheres, for
// batches of overlap queries: each row of cells a query covers is one run
// of consecutive entries, tested eight at a time by ScanRange.
//
// Internal to physics_world.cpp, which decides when to rebuild it (see
// UseSnapshot there) and which entries of its scan list are filed. The
// snapshot copies columns and knows nothing of slots' shapes, the grid's
// links or Bullet; like the scan list, its answer is the bounding-sphere
// test alone, and the caller runs the exact test where an entry asks.
//
// Why this shape:
// - Its own cells, not the grid's: the grid's cells are sized for moves
//   (a relink is rare when cells are wide), the snapshot's for queries
//   (narrow rows trim a disk closer, and a row costs one run, not one load
//   per cell). The caller passes the edge it wants: the rows' depth. Along
//   a row, cells are a third of that wide (see kColumnsPerRow).
// - Cells cover the filed entries' box on the ground plane and nothing
//   else, numbered row-major from its corner: the bucket table is as large
//   as the field, not a fixed hash table, so rebuilding it (a counting sort
//   by cell, stable in entry order) clears and sums a few thousand counts
//   rather than 16,384, and no two cells share a bucket. When the box would
//   need more than kCellsPerEntry buckets per entry (a few colliders far
//   out), the edge doubles until it fits: the far ones then share wide
//   cells, which costs time on that field and nothing else.
// - Entries keep the caller's order within a cell, so a cell's run of a
//   list in id order is ascending.
// - Between rebuilds, Refresh copies new positions in without moving any
//   entry between cells: each stays filed by where it was at the rebuild
//   (its home), and queries reach further by the largest distance any has
//   strayed from home. A tick's moves then cost a gather of four columns in
//   cell order instead of the counting sort's scatter of eight, and the
//   sort runs again only once something strays past the caller's limit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/physics/physics_scan.h"

namespace rd::physics_detail {

class OverlapSnapshot {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // Copies the entries e of `from` for which filed(e) holds, and sets each
  // copy's slot to exact(e): the slot to run the exact test on, or kNone.
  // cell: the wanted edge, positive and finite. Filed entries must have
  // finite centres. Allocates only when the entries or the cell table
  // outgrow every earlier rebuild's (the table is capped, see kCellsPerEntry).
  template <class Filed, class Exact>
  void Rebuild(const SphereColumns& from, float cell, Filed&& filed, Exact&& exact) {
    const uint32_t entries = static_cast<uint32_t>(from.Size());
    const float* fx = from.x.data();
    const float* fz = from.z.data();
    bucket_.resize(entries);
    uint32_t* bucket = bucket_.data();
    float x0 = INFINITY;
    float x1 = -INFINITY;
    float z0 = INFINITY;
    float z1 = -INFINITY;
    uint32_t linked = 0;
    for (uint32_t e = 0; e < entries; ++e) {
      const bool in = filed(e);
      bucket[e] = in ? 0u : kNone;
      if (!in) continue;
      ++linked;
      x0 = std::min(x0, fx[e]);
      x1 = std::max(x1, fx[e]);
      z0 = std::min(z0, fz[e]);
      z1 = std::max(z1, fz[e]);
    }
    if (linked == 0) x0 = x1 = z0 = z1 = 0.0f;
    // The box's extent may overflow to infinity far out; the doubling then
    // stops at the cap and every entry shares one cell.
    const double maxCells = double{kCellsPerEntry} * linked + 64.0;
    double edge = cell;
    double w = 1.0;
    double h = 1.0;
    for (int i = 0; i < 64; ++i, edge *= 2.0) {
      w = std::floor((double{x1} - x0) / (edge / kColumnsPerRow)) + 1.0;
      h = std::floor((double{z1} - z0) / edge) + 1.0;
      if (w * h <= maxCells) break;
    }
    if (!(w * h <= maxCells)) w = h = 1.0, edge = INFINITY;
    x0_ = x0;
    z0_ = z0;
    inv_ = static_cast<float>(1.0 / edge);
    edge_ = static_cast<float>(edge);
    invX_ = static_cast<float>(kColumnsPerRow / edge);
    xEdge_ = static_cast<float>(edge / kColumnsPerRow);
    w_ = static_cast<uint32_t>(w);
    h_ = static_cast<uint32_t>(h);
    const uint32_t buckets = w_ * h_;
    // Counts go two places up, so that after the prefix sum start_[b + 1]
    // is bucket b's start, the fill below advances it to bucket b's end,
    // and start_[b] is then every bucket's start, with no pass to shift.
    start_.assign(buckets + 2, 0);
    uint32_t* start = start_.data();
    for (uint32_t e = 0; e < entries; ++e) {
      if (bucket[e] == kNone) continue;
      const uint32_t b = Row(fz[e]) * w_ + Column(fx[e]);
      bucket[e] = b;
      ++start[b + 2];
    }
    for (uint32_t b = 0; b <= buckets; ++b) start[b + 1] += start[b];
    cols_.Resize(linked);
    hits_.resize(linked + SphereColumns::kPad);
    // Plain pointers: through the vectors, every store could alias their
    // data pointers as far as the compiler knows, and it reloaded all
    // sixteen on every entry.
    const float* fy = from.y.data();
    const float* fb = from.bound.data();
    const uint32_t* fa = from.all.data();
    const uint32_t* fs = from.solid.data();
    const uint32_t* fi = from.id.data();
    float* tx = cols_.x.data();
    float* ty = cols_.y.data();
    float* tz = cols_.z.data();
    float* tb = cols_.bound.data();
    uint32_t* ta = cols_.all.data();
    uint32_t* ts = cols_.solid.data();
    uint32_t* ti = cols_.id.data();
    uint32_t* tl = cols_.slot.data();
    source_.resize(linked);
    homeX_.resize(linked);
    homeZ_.resize(linked);
    uint32_t* source = source_.data();
    float* hx = homeX_.data();
    float* hz = homeZ_.data();
    exactCount_ = 0;
    drift_ = 0.0f;
    // Two passes, the first turning each bucket into the entry's place:
    // one pass over all sixteen columns kept more pointers than there are
    // registers, and reloaded them from the stack on every entry.
    for (uint32_t e = 0; e < entries; ++e) {
      const uint32_t b = bucket[e];
      if (b == kNone) continue;
      const uint32_t to = start[b + 1]++;
      bucket[e] = to;
      tx[to] = fx[e];
      ty[to] = fy[e];
      tz[to] = fz[e];
      tb[to] = fb[e];
      hx[to] = fx[e];
      hz[to] = fz[e];
    }
    uint32_t exactCount = 0;
    for (uint32_t e = 0; e < entries; ++e) {
      const uint32_t to = bucket[e];
      if (to == kNone) continue;
      ta[to] = fa[e];
      ts[to] = fs[e];
      ti[to] = fi[e];
      const uint32_t slot = exact(e);
      tl[to] = slot;
      exactCount += slot != kNone;
      source[to] = e;
    }
    exactCount_ = exactCount;
  }

  // Copies the centres and bounds of the entries Rebuild took from `from`,
  // which must still hold the same entries, filed and selected the same:
  // only their positions and bounds may have changed. Returns false,
  // leaving the snapshot unusable until the next Rebuild, when an entry has
  // moved more than `limit` from its home on the ground plane.
  bool Refresh(const SphereColumns& from, float limit) {
    const uint32_t n = static_cast<uint32_t>(cols_.Size());
    const uint32_t* source = source_.data();
    const float* hx = homeX_.data();
    const float* hz = homeZ_.data();
    const float* fx = from.x.data();
    const float* fy = from.y.data();
    const float* fz = from.z.data();
    const float* fb = from.bound.data();
    float* tx = cols_.x.data();
    float* ty = cols_.y.data();
    float* tz = cols_.z.data();
    float* tb = cols_.bound.data();
    // Four running maxima: one chained every entry on the one before by
    // the max's latency, a third of this pass.
    // Copies entry i and returns its squared stray from home.
    const auto copy = [&](uint32_t i) {
      const uint32_t e = source[i];
      const float x = fx[e];
      const float z = fz[e];
      tx[i] = x;
      ty[i] = fy[e];
      tz[i] = z;
      tb[i] = fb[e];
      const float dx = x - hx[i];
      const float dz = z - hz[i];
      return dx * dx + dz * dz;
    };
    float w0 = 0.0f;
    float w1 = 0.0f;
    float w2 = 0.0f;
    float w3 = 0.0f;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
      w0 = std::max(w0, copy(i));
      w1 = std::max(w1, copy(i + 1));
      w2 = std::max(w2, copy(i + 2));
      w3 = std::max(w3, copy(i + 3));
    }
    for (; i < n; ++i) w0 = std::max(w0, copy(i));
    const float most = std::max(std::max(w0, w1), std::max(w2, w3));
    if (!(most <= limit * limit)) return false;
    drift_ = std::sqrt(most);
    return true;
  }

  // The entries whose bounding sphere meets the sphere (c, radius) and
  // whose selection meets mask, into Hits(); returns how many. Cells are
  // visited within radius + widen (and the drift since the rebuild) of c
  // on the ground plane, so widen must be at least every entry's bound. Each row of cells is ascending in
  // entry order; rows come in ascending z. Returns kNone, finding nothing,
  // when the disk is not finite. kIds: Hits() holds the entries' ids, not
  // their indices (see ScanRange).
  template <bool kIds>
  uint32_t Query(glm::vec3 c, float radius, float widen, uint32_t mask, bool withTriggers) {
    return QueryInto<kIds>(c, radius, widen, mask, withTriggers, hits_.data());
  }
  // Query into the caller's buffer, which must have room for Columns().Size()
  // + SphereColumns::kPad entries: for a caller that reorders the hits in
  // place, which saves it a copy.
  template <bool kIds>
  uint32_t QueryInto(glm::vec3 c, float radius, float widen, uint32_t mask, bool withTriggers, uint32_t* out) {
    // A hundred-thousandth wider than the reach: the float distance test
    // may accept an entry a rounding step beyond it, and the cells must
    // hold every entry it accepts.
    const float r = (radius + widen + drift_) * (1.0f + 1e-5f);
    if (!(std::isfinite(c.x) && std::isfinite(c.z) && std::isfinite(r))) return kNone;
    if (cols_.Size() == 0) return 0;
    // One subtraction, then the scale: the same rounding steps as the
    // entries' own cells, so an entry inside the span is never in a row
    // or column the query leaves out.
    const int32_t zFirst = First((c.z - r) - z0_, inv_, h_);
    const int32_t zLast = Last((c.z + r) - z0_, inv_, h_);
    const uint32_t* start = start_.data();
    // Each row's span of entries, found a row ahead of its scan so that
    // the next run's first lines are on their way while this one is tested.
    const auto span = [&](int32_t row, uint32_t& begin, uint32_t& end) {
      // Nearest z of this row to the centre, and the disk's half width
      // there. The gap is taken a little short, as the row's edges here
      // and the entries' rows round differently.
      const float lo = z0_ + static_cast<float>(row) * edge_;
      const float gap = c.z < lo ? lo - c.z : std::max(0.0f, c.z - (lo + edge_));
      const float dz = std::max(0.0f, gap - (1e-3f * edge_ + 1e-6f * (std::abs(lo) + std::abs(z0_))));
      const float half = std::sqrt(std::max(0.0f, r * r - dz * dz));
      const int32_t xFirst = First((c.x - half) - x0_, invX_, w_);
      const int32_t xLast = Last((c.x + half) - x0_, invX_, w_);
      if (xFirst > xLast) {
        begin = end = 0;
        return;
      }
      const uint32_t b = static_cast<uint32_t>(row) * w_;
      begin = start[b + static_cast<uint32_t>(xFirst)];
      end = start[b + static_cast<uint32_t>(xLast) + 1];
    };
    const auto prefetch = [&](uint32_t e) {
#if defined(__SSE2__)
      for (const float* p : {cols_.x.data(), cols_.y.data(), cols_.z.data(), cols_.bound.data()}) {
        _mm_prefetch(reinterpret_cast<const char*>(p + e), _MM_HINT_T0);
      }
      for (const uint32_t* p : {cols_.all.data(), cols_.solid.data(), cols_.id.data()}) {
        _mm_prefetch(reinterpret_cast<const char*>(p + e), _MM_HINT_T0);
      }
#else
      (void)e;
#endif
    };
    uint32_t count = 0;
    uint32_t begin = 0;
    uint32_t end = 0;
    if (zFirst <= zLast) span(zFirst, begin, end);
    for (int32_t row = zFirst; row <= zLast; ++row) {
      uint32_t nextBegin = 0;
      uint32_t nextEnd = 0;
      if (row < zLast) {
        span(row + 1, nextBegin, nextEnd);
        prefetch(nextBegin);
      }
      count = ScanRange<true, kIds>(cols_, begin, end, c, radius, mask, withTriggers, out, count);
      begin = nextBegin;
      end = nextEnd;
    }
    return count;
  }

  // The stretch [t0, t1] of origin + t * dir (t >= 0) over the ground-plane
  // box within `reach` (plus widen and the drift) of the filed entries:
  // beyond it no entry can meet a cast, so an unbounded cast walks rows only
  // that far. Returns false when that box or the stretch is not finite (a
  // box of one infinite cell); t0 > t1 when the cast misses the box.
  bool Span(glm::vec3 origin, glm::vec3 dir, float reach, float widen, float& t0, float& t1) const {
    const float r = (reach + widen + drift_) * (1.0f + 1e-5f) + 1e-3f;
    const float lo[2] = {x0_ - r, z0_ - r};
    const float hi[2] = {x0_ + static_cast<float>(w_) * xEdge_ + r, z0_ + static_cast<float>(h_) * edge_ + r};
    const float o[2] = {origin.x, origin.z};
    const float d[2] = {dir.x, dir.z};
    t0 = 0.0f;
    t1 = INFINITY;
    if (d[0] == 0.0f && d[1] == 0.0f) {
      // Straight up or down: every point of the cast stands over the
      // origin's cells, which the walk from the origin to itself visits.
      const bool inside = std::isfinite(lo[0] + lo[1] + hi[0] + hi[1]) && o[0] >= lo[0] && o[0] <= hi[0] &&
                          o[1] >= lo[1] && o[1] <= hi[1];
      t1 = inside ? 0.0f : -1.0f;
      return std::isfinite(lo[0] + lo[1] + hi[0] + hi[1]);
    }
    for (int k = 0; k < 2; ++k) {
      if (!(std::isfinite(lo[k]) && std::isfinite(hi[k]))) return false;
      if (d[k] == 0.0f) {
        if (o[k] < lo[k] || o[k] > hi[k]) t0 = INFINITY;
        continue;
      }
      float a = (lo[k] - o[k]) / d[k];
      float b = (hi[k] - o[k]) / d[k];
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
    }
    if (t0 > t1) return true;
    // A hair longer each way, for the rounding of the division.
    t0 = std::max(0.0f, t0 - 1e-3f - 1e-5f * t0);
    t1 = t1 + 1e-3f + 1e-5f * t1;
    return std::isfinite(t1);
  }

  // The runs of entries that may hold a bounding sphere within `reach` (plus
  // widen and the drift, as Query) of the segment a..b on the ground plane:
  // fn(begin, end) once per row of cells the widened segment crosses, in
  // ascending z, each run ascending. A run is the row's cells between the
  // segment's x extent over the row's band, widened; a superset of what a
  // capsule would trim, and a cast's capsule is thin, so the extra is a
  // cell or two per row. Returns false, visiting nothing, when the segment
  // or the reach is not finite.
  template <class Fn>
  bool ForEachRunAlong(glm::vec3 a, glm::vec3 b, float reach, float widen, Fn&& fn) const {
    const float r = (reach + widen + drift_) * (1.0f + 1e-5f);
    if (!(std::isfinite(a.x) && std::isfinite(a.z) && std::isfinite(b.x) && std::isfinite(b.z) &&
          std::isfinite(r))) {
      return false;
    }
    if (cols_.Size() == 0) return true;
    const int32_t zFirst = First((std::min(a.z, b.z) - r) - z0_, inv_, h_);
    const int32_t zLast = Last((std::max(a.z, b.z) + r) - z0_, inv_, h_);
    const float dz = b.z - a.z;
    const uint32_t* start = start_.data();
    for (int32_t row = zFirst; row <= zLast; ++row) {
      // The band of z whose points lie within r of the row, taken a rounding
      // step wide on both sides (rows and entries round differently).
      const float lo = z0_ + static_cast<float>(row) * edge_;
      const float slack = 1e-3f * edge_ + 1e-6f * (std::abs(lo) + std::abs(z0_));
      const float bandLo = lo - r - slack;
      const float bandHi = lo + edge_ + r + slack;
      float x0 = std::min(a.x, b.x);
      float x1 = std::max(a.x, b.x);
      if (std::abs(dz) > 1e-6f) {
        // The segment's stretch within the band, by its parameter.
        float t0 = (bandLo - a.z) / dz;
        float t1 = (bandHi - a.z) / dz;
        if (t0 > t1) std::swap(t0, t1);
        t0 = std::clamp(t0, 0.0f, 1.0f);
        t1 = std::clamp(t1, 0.0f, 1.0f);
        const float xa = a.x + (b.x - a.x) * t0;
        const float xb = a.x + (b.x - a.x) * t1;
        // A hair wider, for the rounding of the parameter.
        const float pad = 1e-5f * (std::abs(a.x) + std::abs(b.x)) + 1e-4f * std::abs(b.x - a.x);
        x0 = std::max(x0, std::min(xa, xb) - pad);
        x1 = std::min(x1, std::max(xa, xb) + pad);
      }
      const int32_t xFirst = First((x0 - r) - x0_, invX_, w_);
      const int32_t xLast = Last((x1 + r) - x0_, invX_, w_);
      if (xFirst > xLast) continue;
      const uint32_t base = static_cast<uint32_t>(row) * w_;
      const uint32_t begin = start[base + static_cast<uint32_t>(xFirst)];
      const uint32_t end = start[base + static_cast<uint32_t>(xLast) + 1];
      if (begin < end) fn(begin, end);
    }
    return true;
  }

  const uint32_t* Hits() const { return hits_.data(); }
  const SphereColumns& Columns() const { return cols_; }
  size_t ExactCount() const { return exactCount_; }
  float Edge() const { return edge_; }

 private:
  // Buckets per filed entry (plus a few) the cell table may have. At 4 a
  // 200 x 200 field of 10,000 creeps keeps rows down to 1.75 units deep.
  static constexpr uint32_t kCellsPerEntry = 4;
  // Cells per edge along a row: a query reads a row's run between the
  // cells its disk's chord covers, so narrower cells trim the run closer to
  // the chord at no cost per row (the rows, and so the runs, stay as many).
  static constexpr double kColumnsPerRow = 3.0;

  // Cell index of a filed entry's offset from the box's corner (never
  // negative); past the last cell (rounding at the far edge, or a NaN from
  // an overflowed extent) reads as the last.
  static uint32_t Cell(float offset, float inv, uint32_t n) {
    const float f = offset * inv;
    return f < static_cast<float>(n) ? static_cast<uint32_t>(f) : n - 1;
  }
  uint32_t Column(float x) const { return Cell(x - x0_, invX_, w_); }
  uint32_t Row(float z) const { return Cell(z - z0_, inv_, h_); }
  // A query span's first and last cell from its ends' offsets: before the
  // table the first is 0 and the last -1 (the span is empty), past it the
  // first is n; a NaN opens the span to the whole table.
  static int32_t First(float offset, float inv, uint32_t n) {
    const float f = offset * inv;
    if (!(f > 0.0f)) return 0;
    return f < static_cast<float>(n) ? static_cast<int32_t>(f) : static_cast<int32_t>(n);
  }
  static int32_t Last(float offset, float inv, uint32_t n) {
    const float f = offset * inv;
    if (!(f < static_cast<float>(n))) return static_cast<int32_t>(n) - 1;
    return f < 0.0f ? -1 : static_cast<int32_t>(f);
  }

  SphereColumns cols_;            // filed entries, by cell, in the source's order within one
  std::vector<uint32_t> start_;   // by cell: first entry in cols_; one extra at the end
  std::vector<uint32_t> bucket_;  // rebuild scratch: cell per source entry, kNone if not filed
  std::vector<uint32_t> hits_;    // Query's output, never shorter than cols_
  std::vector<uint32_t> source_;  // by entry: the source entry it copies
  std::vector<float> homeX_;      // by entry: where Rebuild filed it
  std::vector<float> homeZ_;
  size_t exactCount_ = 0;         // entries whose slot is not kNone
  float drift_ = 0.0f;            // furthest any entry is from its home, ground plane
  float x0_ = 0.0f;               // the box's corner on the ground plane
  float z0_ = 0.0f;
  float edge_ = 1.0f;  // rows' depth
  float inv_ = 1.0f;
  float xEdge_ = 1.0f;  // cells' width, edge_ / kColumnsPerRow
  float invX_ = 1.0f;
  uint32_t w_ = 1;  // cells per row
  uint32_t h_ = 1;  // rows
};

}  // namespace rd::physics_detail
