// PhysicsWorld on Bullet's collision module, with a uniform grid in front of it.
//
// Three indexes hold the same colliders, and all hand their candidates to the
// same exact tests (physics_shapes.h), so overlaps and casts always agree:
// - The scan list (physics_scan.h): every collider's bounding sphere in id
//   order, as columns. OverlapSphere scans it whole when that costs less
//   than visiting the grid cells the query covers (a few hundred colliders,
//   or very wide queries); its hits come out in id order with no sorting.
//   It is the one index every SetPose writes (see SetPose).
// - The grid (physics_grid.h) serves trigger pairs and the overlaps that
//   come one at a time. Overlaps that come in batches read the snapshot
//   (physics_snapshot.h), a cell-sorted copy of the scan list's columns
//   that is sorted again or refreshed by the first query after moves (see
//   UseSnapshot). The common move (a sphere that stays in the grid) leaves
//   the grid and the hot record alone; Settle brings them up to date before
//   anything reads them. Whichever path answers, the result is the same set
//   in ascending id order.
// - Rays, line casts and sphere sweeps meet spheres in the columns the
//   overlaps read (the snapshot's rows along the cast, else the whole
//   list), so a tick of moves and straight-line towers never settles or
//   touches a tree. A btCollisionWorld (btDbvtBroadphase, no pair cache, no
//   dynamics) holds the other shapes for them: its tree yields the colliders
//   whose boxes the cast crosses. Bullet's tree update per move is far
//   dearer than a grid relink, so moves only mark the collider dirty; the
//   dirty ones are pushed to Bullet right before the next cast. Keeping the
//   spheres in Bullet too (libraryCasts) cost a tree refresh of every moved
//   creep before a tick's first cast, a third of a busy tick.
//
// Bullet's own convex casts were rejected as the narrow phase: they iterate to
// a tolerance and came back up to 17 mm off on random scenes (its collision
// margin also rounds box edges), while the analytic casts are exact to float
// precision and match the overlap tests to the last bit of geometry.
//
// Storage is by slot (dense, reused after Remove); ids map to slots through a
// table indexed by id, 4 bytes (and the ordering bitmap's bit) for every id
// ever handed out in this world. For a level's life that is far cheaper, and
// faster on the per-tick SetPose path, than a hash map.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <btBulletCollisionCommon.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vector_relational.hpp>

#include "platform/physics/physics.h"
#include "platform/physics/physics_grid.h"
#include "platform/physics/physics_id_sort.h"
#include "platform/physics/physics_scan.h"
#include "platform/physics/physics_snapshot.h"
#include "platform/physics/physics_shapes.h"

namespace rd {
namespace {

using physics_detail::BoundsMeet;
using physics_detail::MakeWorldShape;
using physics_detail::ShapesTouch;
using physics_detail::SphereTouches;
using physics_detail::WorldShape;

constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

// Cast distances closer than this count as equal and go to the lower id. The
// casts are exact, but two boxes with faces in one plane reach that plane
// through different transforms, a few float roundings apart.
constexpr float kTieDistance = 1e-4f;

// Colliders Bullet cannot place sensibly (non-finite or astronomically large)
// stay out of its world; they are still seen by the grid queries, whose exact
// tests reject them.
constexpr float kMaxBulletExtent = 1e7f;

// The box a collider is registered with in Bullet's tree is its tight box
// grown by this much, and is only re-registered once the collider leaves it.
// A creep at 9 units/s then costs a tree update every several ticks instead of
// every tick. The price is more candidates per cast, each an analytic test:
// against 10,000 moving creeps, going from 0.5 to 1 made a ray 0.8 us dearer
// and the sync after a tick of moves 0.5 ms cheaper, which pays off below
// several hundred casts per tick. (Bullet's own fattening, 5 cm, is sized for
// rigid bodies at rest.)
constexpr float kBulletSlack = 1.0f;

enum HotFlag : uint8_t {
  kLive = 1u << 0,
  kEnabled = 1u << 1,
  kTriggerFlag = 1u << 2,
  kSphereFlag = 1u << 3,  // the bounding sphere is the shape: no exact test needed
  kPlainSphere = 1u << 4, // a sphere centred on its owner: its moves can take SetPose's common path
  kOversize = 1u << 5,    // on the oversize list instead of in the grid
  kDirty = 1u << 6,       // in the dirty list; belongs to the slot, see MarkDirty
};
constexpr uint8_t kActive = kLive | kEnabled;

// Everything the grid's per-query paths read (the overlap loop for a sphere
// candidate, trigger pairs, casts): 29 bytes, aligned to 32 so that no record
// straddles two cache lines. For spheres this is the world shape too: their
// WorldShape entries are not kept up to date. A pending slot's centre and
// bound lag its scan entry's until Settle (see SetPose).
struct alignas(32) Hot {
  glm::vec3 center{0.0f};
  float bound = 0.0f;
  ColliderId id = kNoCollider;
  uint32_t layerBit = 0;     // LayerBit(layer): a mask test without a shift
  float localRadius = 0.0f;  // plain spheres: unscaled radius
  uint8_t flags = 0;
};
static_assert(sizeof(Hot) == 32);

// What the common move (see SetPose) reads and writes by slot, besides the
// pose and the scan entry: 12 bytes, so that a tick of moves over 10,000
// colliders stays within the core's cache. Reading the 32-byte hot record
// instead kept the tick's moves at 6 ns each, against 1 for the columns'
// stores alone.
struct Mover {
  uint32_t entry = kNoSlot;  // in the scan list; kNoSlot while the slot is free
  float radius = -1.0f;      // a plain sphere's local radius while it takes the common move, else -1
  uint32_t pending = 0;      // 1 while in pending_; stays with the slot, see Settle
};

bool OnMask(const Hot& h, uint32_t mask) { return (h.layerBit & mask) != 0; }

using Grid = physics_detail::SpatialGrid<Hot>;

struct BulletShapeKey {
  ShapeKind kind = ShapeKind::Sphere;
  int direction = 1;
  glm::vec3 dims{-1.0f};  // sphere: radius; box: half extents; capsule: radius, cylinder length
  bool operator==(const BulletShapeKey&) const = default;
};

// Everything no per-tick path reads.
struct Cold {
  uint32_t oversizeIndex = kNoSlot;
  bool inBullet = false;
  BulletShapeKey builtKey;
  glm::vec3 fatLo{0.0f};  // the box registered with Bullet's tree
  glm::vec3 fatHi{0.0f};
  std::unique_ptr<btCollisionShape> btShape;
  std::unique_ptr<btCollisionObject> object;
};

bool Finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

btVector3 ToBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

BulletShapeKey KeyFor(const ColliderShape& shape, const WorldShape& ws) {
  BulletShapeKey key;
  key.kind = ws.kind;
  switch (ws.kind) {
    case ShapeKind::Sphere: key.dims = glm::vec3(ws.radius, 0.0f, 0.0f); break;
    case ShapeKind::Box: key.dims = ws.half; break;
    case ShapeKind::Capsule:
      key.direction = (shape.direction >= 0 && shape.direction <= 2) ? shape.direction : 1;
      key.dims = glm::vec3(ws.radius, 2.0f * ws.halfSegment, 0.0f);
      break;
  }
  return key;
}

std::unique_ptr<btCollisionShape> BuildShape(const BulletShapeKey& key) {
  switch (key.kind) {
    case ShapeKind::Sphere: return std::make_unique<btSphereShape>(key.dims.x);
    case ShapeKind::Box: return std::make_unique<btBoxShape>(ToBt(key.dims));
    case ShapeKind::Capsule:
      if (key.direction == 0) return std::make_unique<btCapsuleShapeX>(key.dims.x, key.dims.y);
      if (key.direction == 2) return std::make_unique<btCapsuleShapeZ>(key.dims.x, key.dims.y);
      return std::make_unique<btCapsuleShape>(key.dims.x, key.dims.y);
  }
  return nullptr;
}

class BulletPhysicsWorld final : public PhysicsWorld {
 public:
  explicit BulletPhysicsWorld(const PhysicsWorldSettings& settings)
      : grid_(settings.cellSize > 0.0f && std::isfinite(settings.cellSize) ? settings.cellSize
                                                                            : PhysicsWorldSettings{}.cellSize),
        libraryCasts_(settings.libraryCasts) {
    // Only queries run here, never the narrow-phase pipeline, so the
    // manifold and algorithm pools stay tiny.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 16;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 16;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(info);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    // No pair cache and deferred collide: the broadphase then never searches
    // for overlapping pairs as proxies move; it is a pure query tree.
    pairCache_ = std::make_unique<btNullPairCache>();
    broadphase_ = std::make_unique<btDbvtBroadphase>(pairCache_.get());
    broadphase_->m_deferedcollide = true;
    world_ = std::make_unique<btCollisionWorld>(dispatcher_.get(), broadphase_.get(), config_.get());
    slotOfId_.push_back(kNoSlot);  // id 0 is never valid
    userOfId_.push_back(nullptr);
    tagOfId_.push_back(nullptr);
    idBits_.push_back(0);
    idSummary_.push_back(0);
    hitScratch_.resize(physics_detail::kSmallSortMax);
  }

  ~BulletPhysicsWorld() override {
    for (Cold& c : cold_) {
      if (c.inBullet) world_->removeCollisionObject(c.object.get());
    }
  }

  ColliderId Add(const ColliderShape& shape, const ColliderPose& pose, int layer, bool isTrigger,
                 void* user) override {
    uint32_t slot;
    if (!freeSlots_.empty()) {
      slot = freeSlots_.back();
      freeSlots_.pop_back();
    } else {
      slot = grid_.AddSlot();
      shapes_.emplace_back();
      local_.emplace_back();
      poses_.emplace_back();
      cold_.emplace_back();
      movers_.emplace_back();
      centred_.push_back(0);
    }
    const ColliderId id = static_cast<ColliderId>(slotOfId_.size());
    slotOfId_.push_back(slot);
    userOfId_.push_back(user);
    tagOfId_.push_back(nullptr);
    if (idBits_.size() <= (id >> 6)) idBits_.push_back(0);
    if (idSummary_.size() <= (id >> 12)) idSummary_.push_back(0);
    // Room for every live collider and a scan step past them (see
    // SnapshotOverlap), and for the padded sort (see InIdOrder).
    const size_t room =
        std::max<size_t>(live_ + 1 + physics_detail::SphereColumns::kPad, physics_detail::kSmallSortMax);
    if (hitScratch_.size() < room) hitScratch_.resize(room);
    ++live_;
    Invalidate();

    movers_[slot].entry = scan_.Append(id, slot);
    poses_[slot] = pose;
    Hot& h = grid_[slot];
    h.id = id;
    h.layerBit = LayerBit((layer >= 0 && layer < 32) ? layer : 0);
    h.flags = (h.flags & kDirty) | kActive | (isTrigger ? uint8_t{kTriggerFlag} : uint8_t{0});
    if (isTrigger) ++triggers_;
    StoreShape(slot, shape);
    Refresh(slot);
    MarkDirty(slot);
    return id;
  }

  void SetPose(ColliderId id, const ColliderPose& pose) override {
    const uint32_t slot = SlotOf(id);
    if (slot == kNoSlot) return;
    // Member by member: callers typically have just stored the position, in
    // pieces, and a whole-struct copy reads it back in 16-byte loads that
    // straddle those stores, which stalls on store forwarding (half the cost
    // of this call, measured).
    ColliderPose& stored = poses_[slot];
    stored.position.x = pose.position.x;
    stored.position.y = pose.position.y;
    stored.position.z = pose.position.z;
    stored.rotation = pose.rotation;
    stored.scale = pose.scale;
    Mover& m = movers_[slot];
    if (m.radius >= 0.0f) {
      // The common move: an active sphere that stays in the grid. Only the
      // scan list's columns take the new bounds; the hot record, the grid
      // link and Bullet catch up in Settle, when something reads them. The
      // overlap paths that tick games use (the scan and the snapshot) read
      // the columns alone, so a tick of moves and tower queries never
      // relinks a grid cell: that relink was most of this call's cost.
      // fabs, not glm::abs: GCC made the latter three branches.
      const float scale = std::max(std::fabs(pose.scale.x), std::max(std::fabs(pose.scale.y), std::fabs(pose.scale.z)));
      const glm::vec3 p = pose.position;
      const float bound = m.radius * scale;
      if (bound <= grid_.CellSize() && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
        scan_.SetBounds(m.entry, p, bound);
        // A store only when the mark rises (almost never once warm): an
        // unconditional max through memory chained every move of a tick on
        // the one before it, by store forwarding.
        if (bound > maxGridBound_) [[unlikely]] maxGridBound_ = bound;
        Moved();
        if (!m.pending) MarkPending(slot);
        return;
      }
    }
    MovedSlowly(slot, pose);
  }

  // Out of line, like MovedSlowly: a slot's first move since the last
  // Settle, once a tick at most.
  [[gnu::noinline]] void MarkPending(uint32_t slot) {
    movers_[slot].pending = 1;
    pending_.push_back(slot);
  }

  // SetPose for everything but the common move: other shapes, and spheres
  // that leave the grid, come back to it, or are inactive. Out of line, so
  // the common move's call saves no registers for it.
  [[gnu::noinline]] void MovedSlowly(uint32_t slot, const ColliderPose& pose) {
    Invalidate();
    Catch(slot);
    Hot& h = grid_[slot];
    if (h.flags & kPlainSphere) {
      const glm::vec3 s = glm::abs(pose.scale);
      h.center = pose.position;
      h.bound = h.localRadius * std::max(s.x, std::max(s.y, s.z));
      Place(slot);
    } else {
      Refresh(slot);
    }
    MarkDirty(slot);
  }

  void SetShape(ColliderId id, const ColliderShape& shape) override {
    const uint32_t slot = SlotOf(id);
    if (slot == kNoSlot) return;
    Invalidate();
    Catch(slot);
    StoreShape(slot, shape);
    Refresh(slot);
    MarkDirty(slot);
  }

  void SetLayer(ColliderId id, int layer) override {
    const uint32_t slot = SlotOf(id);
    if (slot == kNoSlot || layer < 0 || layer >= 32) return;
    Invalidate();
    Catch(slot);
    grid_[slot].layerBit = LayerBit(layer);
    SyncScan(slot);
  }

  void SetTrigger(ColliderId id, bool isTrigger) override {
    const uint32_t slot = SlotOf(id);
    if (slot == kNoSlot) return;
    Invalidate();
    Catch(slot);
    uint8_t& flags = grid_[slot].flags;
    if (isTrigger != ((flags & kTriggerFlag) != 0)) triggers_ += isTrigger ? 1 : -1;
    flags = isTrigger ? (flags | kTriggerFlag) : (flags & ~kTriggerFlag);
    SyncScan(slot);
  }

  void SetEnabled(ColliderId id, bool enabled) override {
    const uint32_t slot = SlotOf(id);
    if (slot == kNoSlot) return;
    Invalidate();
    Catch(slot);
    uint8_t& flags = grid_[slot].flags;
    if (enabled == ((flags & kEnabled) != 0)) return;
    flags = enabled ? (flags | kEnabled) : (flags & ~kEnabled);
    Place(slot);
    MarkDirty(slot);
  }

  void Remove(ColliderId id) override {
    const uint32_t slot = SlotOf(id);
    if (slot == kNoSlot) return;
    Invalidate();
    Catch(slot);
    Hot& h = grid_[slot];
    if (h.flags & kTriggerFlag) --triggers_;
    h.flags &= kDirty | kOversize;
    Place(slot);
    Cold& c = cold_[slot];
    if (c.inBullet) world_->removeCollisionObject(c.object.get());
    c = Cold{};
    const uint8_t dirty = h.flags & kDirty;
    h = Hot{};
    h.flags = dirty;
    slotOfId_[id] = kNoSlot;
    userOfId_[id] = nullptr;
    tagOfId_[id] = nullptr;
    scan_.Erase(movers_[slot].entry);
    movers_[slot].entry = kNoSlot;
    if (scan_.WantsSqueeze()) scan_.Squeeze([&](uint32_t moved, uint32_t e) { movers_[moved].entry = e; });
    freeSlots_.push_back(slot);
    --live_;
  }

  bool Contains(ColliderId id) const override { return SlotOf(id) != kNoSlot; }
  void* User(ColliderId id) const override {
    return id < userOfId_.size() ? userOfId_[id] : nullptr;
  }
  void* Tag(ColliderId id) const override { return SlotOf(id) != kNoSlot ? tagOfId_[id] : nullptr; }
  void SetTag(ColliderId id, void* tag) override {
    if (SlotOf(id) != kNoSlot) tagOfId_[id] = tag;
  }
  int Layer(ColliderId id) const override {
    const uint32_t slot = SlotOf(id);
    return slot == kNoSlot ? -1 : std::countr_zero(grid_[slot].layerBit);
  }
  bool IsTrigger(ColliderId id) const override { return HasFlag(id, kTriggerFlag); }
  bool IsEnabled(ColliderId id) const override { return HasFlag(id, kEnabled); }
  ColliderShape Shape(ColliderId id) const override {
    const uint32_t slot = SlotOf(id);
    return slot == kNoSlot ? ColliderShape{} : local_[slot];
  }
  ColliderPose Pose(ColliderId id) const override {
    const uint32_t slot = SlotOf(id);
    return slot == kNoSlot ? ColliderPose{} : poses_[slot];
  }
  size_t Count() const override { return live_; }

  bool Raycast(glm::vec3 origin, glm::vec3 dir, float maxDistance, uint32_t mask, PhysicsHit& hit,
               TriggerQuery triggers) override {
    const float len = glm::length(dir);
    if (!(len > 0.0f) || !std::isfinite(len) || !Finite(origin) || !(maxDistance > 0.0f)) return false;
    return Cast(origin, 0.0f, dir / len, maxDistance, mask, hit, triggers);
  }

  bool Linecast(glm::vec3 from, glm::vec3 to, uint32_t mask, PhysicsHit& hit, TriggerQuery triggers) override {
    return Raycast(from, to - from, glm::length(to - from), mask, hit, triggers);
  }

  void OverlapSphere(glm::vec3 center, float radius, uint32_t mask, std::vector<ColliderId>& out,
                     TriggerQuery triggers) override {
    out.clear();
    if (!(radius >= 0.0f) || mask == 0) return;
    OverlapIds(center, radius, mask, triggers, out);
  }

  void OverlapSphereHits(glm::vec3 center, float radius, uint32_t mask, std::vector<OverlapHit>& out,
                         TriggerQuery triggers) override {
    out.clear();
    if (!(radius >= 0.0f) || mask == 0) return;
    if (!ScanIsCheaper(radius) && UseSnapshot(radius) && SnapshotHits(center, radius, mask, triggers, out)) return;
    // Otherwise the ordered answer: by the scan, or by the grid, which
    // would take the snapshot now were it usable.
    userScratch_.clear();
    OverlapIds(center, radius, mask, triggers, userScratch_, false);
    out.resize(userScratch_.size());
    OverlapHit* o = out.data();
    for (ColliderId id : userScratch_) *o++ = HitOf(id, poses_[slotOfId_[id]].position);
  }

  void OverlapSphereUsers(glm::vec3 center, float radius, uint32_t mask, std::vector<void*>& out,
                          TriggerQuery triggers) override {
    OverlapSphere(center, radius, mask, userScratch_, triggers);
    out.resize(userScratch_.size());
    void* const* users = userOfId_.data();
    size_t kept = 0;
    for (ColliderId id : userScratch_) {
      out[kept] = users[id];
      kept += out[kept] != nullptr;
    }
    out.resize(kept);
  }

 private:
  // OverlapSphere's set into `out` (emptied first by the caller) for a
  // radius that is not negative and a mask that is not zero, in id order.
  void OverlapIds(glm::vec3 center, float radius, uint32_t mask, TriggerQuery triggers, std::vector<ColliderId>& out,
                  bool askSnapshot = true) {
    if (ScanIsCheaper(radius)) {
      ScanOverlap(center, radius, mask, triggers, out);
      return;
    }
    const uint8_t reject = triggers == TriggerQuery::Ignore ? uint8_t{kTriggerFlag} : uint8_t{0};
    // Candidates go into hitScratch_ unconditionally and the write position
    // only advances on a hit: about half of a query's candidates are hits,
    // so a branch on the distance test would mispredict on every other one.
    ColliderId* hits = hitScratch_.data();
    uint32_t count = 0;
    const auto test = [&](const Hot& h) {
      const glm::vec3 d = h.center - center;
      bool hit = OnMask(h, mask) & !(h.flags & reject) & BoundsMeet(d.x, d.y, d.z, radius + h.bound);
      if (!(h.flags & kSphereFlag) && hit) hit = SphereTouches(shapes_[slotOfId_[h.id]], center, radius);
      hits[count] = h.id;
      count += hit;
    };
    if (askSnapshot && UseSnapshot(radius)) {
      count = SnapshotOverlap(center, radius, mask, triggers, hits);
      if (count != physics_detail::OverlapSnapshot::kNone) {
        for (uint32_t slot : oversize_) test(grid_[slot]);
        InIdOrder(hits, count, out);
        return;
      }
      count = 0;
    }
    Settle();
    ForEachNear(center, radius, test);
    InIdOrder(hits, count, out);
  }

 public:

  bool SphereCast(glm::vec3 origin, float radius, glm::vec3 dir, float maxDistance, uint32_t mask, PhysicsHit& hit,
                  TriggerQuery triggers) override {
    if (!(radius > 0.0f)) return Raycast(origin, dir, maxDistance, mask, hit, triggers);
    const float len = glm::length(dir);
    if (!(len > 0.0f) || !std::isfinite(len) || !Finite(origin) || !std::isfinite(radius) ||
        !(maxDistance > 0.0f)) {
      return false;
    }
    return Cast(origin, radius, dir / len, maxDistance, mask, hit, triggers);
  }

  void CollectTriggerEnters(std::vector<std::pair<ColliderId, ColliderId>>& out) override {
    out.clear();
    currentPairs_.clear();
    if (triggers_ == 0) {
      // No trigger, no pair: the moves wait in pending_ for the next reader
      // of the grid instead of being filed every step for nobody (a level of
      // creeps and towers has no trigger, and filing was a fifth of its
      // physics work per step).
      previousPairs_.clear();
      return;
    }
    Settle();
    constexpr uint8_t kActiveTrigger = kActive | kTriggerFlag;
    WorldShape triggerScratch;
    WorldShape otherScratch;
    for (uint32_t slot = 0; slot < grid_.SlotCount(); ++slot) {
      const Hot& t = grid_[slot];
      if ((t.flags & kActiveTrigger) != kActiveTrigger) continue;
      const WorldShape& ts = ShapeAt(slot, triggerScratch);
      ForEachNear(ts.center, ts.bound, [&](const Hot& o) {
        if (o.id == t.id) return;
        // A trigger pair is found from both sides; keep it from the lower id.
        if ((o.flags & kTriggerFlag) && o.id < t.id) return;
        const glm::vec3 d = o.center - ts.center;
        const float reach = ts.bound + o.bound;
        if (!(glm::dot(d, d) <= reach * reach)) return;
        if (!ShapesTouch(ts, ShapeAt(slotOfId_[o.id], otherScratch))) return;
        const ColliderId a = std::min(t.id, o.id);
        const ColliderId b = std::max(t.id, o.id);
        currentPairs_.push_back((uint64_t{a} << 32) | b);
      });
    }
    std::sort(currentPairs_.begin(), currentPairs_.end());
    // Both lists are sorted: one merge walk finds the new pairs.
    auto prev = previousPairs_.begin();
    for (uint64_t key : currentPairs_) {
      while (prev != previousPairs_.end() && *prev < key) ++prev;
      if (prev != previousPairs_.end() && *prev == key) continue;
      out.emplace_back(static_cast<ColliderId>(key >> 32), static_cast<ColliderId>(key & 0xFFFFFFFFu));
    }
    previousPairs_.swap(currentPairs_);
  }

 private:
  uint32_t SlotOf(ColliderId id) const { return id < slotOfId_.size() ? slotOfId_[id] : kNoSlot; }
  bool HasFlag(ColliderId id, uint8_t flag) const {
    const uint32_t slot = SlotOf(id);
    return slot != kNoSlot && (grid_[slot].flags & flag) != 0;
  }

  // The world shape of a slot. Spheres live in their hot record alone (see
  // Hot), so theirs is assembled in `scratch`.
  const WorldShape& ShapeAt(uint32_t slot, WorldShape& scratch) const {
    const Hot& h = grid_[slot];
    if (!(h.flags & kSphereFlag)) return shapes_[slot];
    scratch.kind = ShapeKind::Sphere;
    scratch.center = h.center;
    scratch.radius = h.bound;
    scratch.bound = h.bound;
    return scratch;
  }

  // Query results in id order. The grid and the snapshot yield colliders cell
  // by cell, and slots are reused after Remove, so neither order is creation
  // order. Sorting a few dozen random ids by comparisons was half the cost
  // of a query, nearly all of it branch mispredictions. From kNetworkFrom
  // to 64 hits (while every id fits the networks' 16-bit lanes) go through
  // the sorting networks of physics_id_sort.h; others set their bits in a
  // bitmap over all
  // ids (with a summary bit per 64-bit word), and the set bits are read back
  // in order, which also leaves both levels zero again. The bitmap alone
  // cost a snapshot query of the 10,000-collider tick about 440 cycles for
  // its 49 hits; the network about half that.
  // hits has room for kSmallSortMax entries (see Add).
  void InIdOrder(ColliderId* hits, uint32_t count, std::vector<ColliderId>& out) {
    if (count == 0) return;
    if (count >= kNetworkFrom && count <= physics_detail::kSmallSortMax &&
        slotOfId_.size() <= physics_detail::kSmallIdLimit) {
      physics_detail::SortSmallIds(hits, count);
      out.assign(hits, hits + count);
      return;
    }
    IdMarks marks;
    MarkAll(marks, hits, count);
    EmitMarked(marks, out);
  }
  // Fewer hits than this keep the bitmap, which costs about nine cycles a
  // hit against the smaller network's ninety or so: on the tower scan
  // bench, where many queries find a handful, sending them all through the
  // network made the step a few percent slower.
  static constexpr uint32_t kNetworkFrom = 12;
  struct IdMarks {
    uint32_t count = 0;
    ColliderId lo = 0xFFFFFFFFu;
    ColliderId hi = 0;
  };
  // Marks a list, with the bounds in registers: through `marks`, every
  // bitmap store could alias them as far as the compiler knows.
  void MarkAll(IdMarks& marks, const ColliderId* ids, uint32_t n) {
    uint64_t* bits = idBits_.data();
    uint64_t* summary = idSummary_.data();
    ColliderId lo = marks.lo;
    ColliderId hi = marks.hi;
    for (uint32_t i = 0; i < n; ++i) {
      const ColliderId id = ids[i];
      bits[id >> 6] |= uint64_t{1} << (id & 63);
      summary[id >> 12] |= uint64_t{1} << ((id >> 6) & 63);
      lo = std::min(lo, id);
      hi = std::max(hi, id);
    }
    marks.count += n;
    marks.lo = lo;
    marks.hi = hi;
  }
  void EmitMarked(const IdMarks& marks, std::vector<ColliderId>& out) {
    if (marks.count == 0) return;
    // One spare entry: the unrolled steps below may write one id past the
    // last before noticing the word is spent.
    out.resize(marks.count + 1);
    ColliderId* p = out.data();
    for (size_t sw = marks.lo >> 12; sw <= (marks.hi >> 12); ++sw) {
      for (uint64_t summary = std::exchange(idSummary_[sw], 0); summary; summary &= summary - 1) {
        const size_t w = (sw << 6) | static_cast<size_t>(std::countr_zero(summary));
        const auto base = static_cast<ColliderId>(w << 6);
        uint64_t word = std::exchange(idBits_[w], 0);
        // A word rarely holds more than two hits; taking two without a
        // branch saves a misprediction per word, as the loop's exit would
        // otherwise be a coin toss.
        *p = base + static_cast<ColliderId>(std::countr_zero(word));
        ++p;
        word &= word - 1;
        *p = base + static_cast<ColliderId>(std::countr_zero(word) & 63);
        p += word != 0;
        word &= word - 1;
        for (; word; word &= word - 1) *p++ = base + static_cast<ColliderId>(std::countr_zero(word));
      }
    }
    out.resize(static_cast<size_t>(p - out.data()));
  }

  void StoreShape(uint32_t slot, const ColliderShape& shape) {
    local_[slot] = shape;
    Hot& h = grid_[slot];
    const bool plain = shape.kind == ShapeKind::Sphere && shape.center == glm::vec3(0.0f);
    h.flags = plain ? (h.flags | kPlainSphere) : (h.flags & ~kPlainSphere);
    h.localRadius = plain ? std::max(shape.radius, 0.0f) : 0.0f;
    centred_[slot] = plain;
  }

  // Rebuilds the world shape after a pose or shape change and re-files the slot.
  void Refresh(uint32_t slot) {
    const WorldShape ws = MakeWorldShape(local_[slot], poses_[slot]);
    Hot& h = grid_[slot];
    h.center = ws.center;
    h.bound = ws.bound;
    if (ws.kind == ShapeKind::Sphere) {
      h.flags |= kSphereFlag;
    } else {
      h.flags &= ~kSphereFlag;
      shapes_[slot] = ws;
    }
    Place(slot);
  }

  // Files the slot where queries look for it: nowhere when removed or
  // disabled; the oversize list when its bounding sphere is wider than a cell
  // or not finite; the grid otherwise.
  void Place(uint32_t slot) {
    Hot& h = grid_[slot];
    SyncScan(slot);
    const bool active = (h.flags & kActive) == kActive;
    const bool fits = Finite(h.center) && h.bound <= grid_.CellSize();
    if (active && fits) {
      grid_.Place(slot, h.center.x, h.center.z);
      // A high-water mark rather than the true maximum: keeping the maximum
      // exact would need a count per size as colliders shrink or leave. Its
      // only cost is queries a little wider than necessary after a large
      // collider has gone, and it is capped at one cell.
      if (h.bound > maxGridBound_) maxGridBound_ = h.bound;
    } else {
      grid_.Unlink(slot);
    }
    const bool oversize = active && !fits;
    // Whether the next move may take SetPose's common path: a plain sphere
    // that is active and filed in the grid now.
    movers_[slot].radius = (h.flags & kPlainSphere) && active && fits ? h.localRadius : -1.0f;
    if (oversize == ((h.flags & kOversize) != 0)) return;
    Cold& c = cold_[slot];
    if (oversize) {
      c.oversizeIndex = static_cast<uint32_t>(oversize_.size());
      oversize_.push_back(slot);
      h.flags |= kOversize;
    } else {
      const uint32_t last = oversize_.back();
      oversize_[c.oversizeIndex] = last;
      cold_[last].oversizeIndex = c.oversizeIndex;
      oversize_.pop_back();
      c.oversizeIndex = kNoSlot;
      h.flags &= ~kOversize;
    }
  }

  // Copies what overlap tests read from the slot's hot record into its scan
  // entry, if it has one (a removed slot has none).
  void SyncScan(uint32_t slot) {
    const uint32_t e = movers_[slot].entry;
    if (e == kNoSlot) return;
    const Hot& h = grid_[slot];
    const uint32_t all = (h.flags & kActive) == kActive ? h.layerBit : 0u;
    scan_.SetBounds(e, h.center, h.bound);
    scan_.SetSelect(e, all, (h.flags & kTriggerFlag) ? 0u : all);
    scan_.SetExact(e, !(h.flags & kSphereFlag));
  }

  // Whether a whole scan of the id-ordered list costs less than visiting the
  // grid cells the query's disk covers. Measured on the road-shaped ticks of
  // bench/physics_bench.cpp: the scan takes about 0.45 ns an entry, a grid
  // query about 10 ns a cell of its square (bucket loads, the id bitmap), so
  // the break-even is near 20 entries a cell; 24 keeps the 500-creep ticks
  // on the scan, where it was a third faster than the grid.
  bool ScanIsCheaper(float radius) const {
    const float side = 2.0f * (radius + maxGridBound_) / grid_.CellSize() + 1.0f;
    return static_cast<float>(scan_.Size()) <= kScanPerCell * side * side;
  }
  static constexpr float kScanPerCell = 24.0f;

  // OverlapSphere by the scan: its candidates come in id order already.
  void ScanOverlap(glm::vec3 center, float radius, uint32_t mask, TriggerQuery triggers,
                   std::vector<ColliderId>& out) {
    const uint32_t n = scan_.Scan(center, radius, mask, triggers == TriggerQuery::Include);
    out.resize(n);
    const uint32_t* entries = scan_.Hits();
    if (scan_.ExactCount() == 0) {
      for (uint32_t i = 0; i < n; ++i) out[i] = scan_.IdAt(entries[i]);
      return;
    }
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t e = entries[i];
      out[kept] = scan_.IdAt(e);
      kept += !scan_.ExactAt(e) || SphereTouches(shapes_[scan_.SlotAt(e)], center, radius);
    }
    out.resize(kept);
  }

  // The flag stays with the slot across Remove and reuse, so a slot is in the
  // dirty list at most once and the list never outgrows the slot count, even
  // when colliders churn for ticks on end without a cast.
  void MarkDirty(uint32_t slot) {
    uint8_t& flags = grid_[slot].flags;
    if (flags & kDirty) return;
    flags |= kDirty;
    dirty_.push_back(slot);
  }

  // Brings the hot record, the grid link and Bullet's dirty list up to date
  // with every move SetPose left in the scan list's columns alone. Run
  // before anything reads a hot record's centre or a grid cell: the grid
  // path of OverlapSphere, trigger pairs and casts. The fast move keeps a
  // slot's filing (in the grid, active), so this is a relink at most.
  void Settle() {
    for (uint32_t slot : pending_) {
      Mover& m = movers_[slot];
      if (!m.pending) continue;
      Catch(slot);
      m.pending = 0;
      if (m.entry == kNoSlot) continue;  // removed since it moved; Remove saw to Bullet
      if (m.radius >= 0.0f) {
        // Still what the common move left: a plain sphere, active and filed,
        // whose scan entry is current. Only its cell may be stale. Bullet
        // holds no such sphere unless it casts for spheres too (one that
        // just became a sphere is already dirty).
        const Hot& h = grid_[slot];
        grid_.Place(slot, h.center.x, h.center.z);
        if (libraryCasts_) MarkDirty(slot);
        continue;
      }
      Place(slot);
      MarkDirty(slot);
    }
    pending_.clear();
  }

  // Copies a pending slot's bounds from its scan entry into its hot record,
  // so that a change other than a move starts from the current position.
  // The slot stays pending: Settle still owes it a relink.
  void Catch(uint32_t slot) {
    Hot& h = grid_[slot];
    const uint32_t e = movers_[slot].entry;
    if (!movers_[slot].pending || e == kNoSlot) return;
    const physics_detail::SphereColumns& cols = scan_.Columns();
    h.center = glm::vec3(cols.x[e], cols.y[e], cols.z[e]);
    h.bound = cols.bound[e];
  }

  // Any change to a collider outdates the snapshot; Moved is the common
  // move's, which Refresh can catch up with. Two stores each, so SetPose
  // stays cheap.
  void Invalidate() {
    snapValid_ = false;
    queriesSinceChange_ = 0;
  }
  void Moved() {
    snapMoved_ = true;
    queriesSinceChange_ = 0;
  }

  // The snapshot is a copy of every grid-filed collider's bounding sphere,
  // selections and id, sorted by cell into columns (see OverlapSnapshot),
  // so that a query reads each row of its cells as one run of consecutive
  // entries, tested eight at a time, instead of loading records scattered
  // over the whole slot array: that load was most of a query's cost. It is
  // brought up to date by the first query after a change, but only when
  // queries have been coming in batches: when the last snapshot answered
  // kSnapshotBatch queries or more, or this many have been answered from
  // the grid since the last change. A game that interleaves single moves
  // with single queries thus keeps querying the grid and pays for at most
  // one wasted rebuild; the usual tick (every creep moves, then every tower
  // looks) pays one sort (a counting sort, tens of microseconds for 10,000
  // colliders) for hundreds of queries, or
  // after nothing but common moves, a refresh (see OverlapSnapshot) at
  // about a third of that. Rejected: patching the snapshot in SetPose (a
  // store into a random line per move, the cost that sank keeping copies
  // in the buckets).
  static constexpr uint32_t kSnapshotBatch = 32;
  // sizes: whether the query's radius goes into the average the next
  // rebuild sizes cells by (overlaps; a cast only when it rebuilds).
  bool UseSnapshot(float radius, bool sizes = true) {
    if (!snapValid_ || snapMoved_) {
      if (snapServed_ < kSnapshotBatch && queriesSinceChange_ < kSnapshotBatch) {
        ++queriesSinceChange_;
        return false;
      }
      snapAsking_ = radius;
      if (snapValid_ && snap_.Refresh(scan_.Columns(), kSnapDriftPerEdge * snap_.Edge())) {
        snapMoved_ = false;
        snapServed_ = 0;
        snapRadiusSum_ = 0.0f;
        snapSized_ = 0;
        queriesSinceChange_ = 0;
      } else {
        RebuildSnapshot();
      }
    }
    ++snapServed_;
    if (sizes && std::isfinite(radius)) {
      snapRadiusSum_ += radius;
      ++snapSized_;
    }
    return true;
  }

  // Reads the scan list's columns rather than the slots: they are dense,
  // hold exactly what the snapshot copies, and are current even for slots
  // still pending (see Settle). The grid says which entries are filed.
  // Out of line: it runs once a batch, and inlined it tripled the size of
  // OverlapSphere's body.
  [[gnu::noinline]] void RebuildSnapshot() {
    const physics_detail::SphereColumns& cols = scan_.Columns();
    const float cell = SnapshotCell();
    snap_.Rebuild(
        cols, cell,
        [&](uint32_t e) {
          // Linked means active and filed in the grid (Place keeps it so).
          const uint32_t slot = cols.slot[e];
          return slot != physics_detail::ScanList::kNone && grid_.Linked(slot);
        },
        [&](uint32_t e) { return scan_.ExactAt(e) ? cols.slot[e] : kNoSlot; });
    snapValid_ = true;
    snapMoved_ = false;
    snapServed_ = 0;
    snapRadiusSum_ = 0.0f;
    snapSized_ = 0;
    queriesSinceChange_ = 0;
  }

  // The snapshot's cell edge, from the radii of the queries the last one
  // answered (or the one asking now). A query of reach r reads about 2r / w
  // + 1 runs, and candidates from a band about w wider than its disk, so
  // narrow cells trade candidates for runs. Timed against each other on
  // the 2k and 10k ticks, w = 0.75 r was the fastest by a few percent over
  // 0.5 r and r, and 0.3 r a tenth slower.
  float SnapshotCell() const {
    const float typical = snapSized_ > 0 ? snapRadiusSum_ / static_cast<float>(snapSized_) : snapAsking_;
    const float cell = kSnapCellPerRadius * typical;
    return cell > 1e-3f && std::isfinite(cell) ? cell : grid_.CellSize();
  }
  static constexpr float kSnapCellPerRadius = 0.75f;
  // What a cast that rebuilds the snapshot asks for beyond its own radius:
  // cells of a couple of units, which keep a long cast's rows short without
  // a row per unit of travel.
  static constexpr float kCastCellRadius = 2.0f;
  // How far (in cell edges) a collider may stray from where the last
  // rebuild filed it before the snapshot is sorted again. Every query
  // reaches that much further, so the limit trades the sort against wider
  // queries; at a fifth of a cell, creeps at 9 units/s force a sort every
  // several ticks and the queries read a few percent more candidates. A
  // tenth and three tenths were both slower.
  static constexpr float kSnapDriftPerEdge = 0.2f;

  // The grid-filed part of an overlap from the snapshot, which must be
  // valid, then the exact test for candidates that are not plain spheres:
  // their ids into out (room for one per live collider and a scan step,
  // see Add), in cell order; returns how many. Returns kNone, finding
  // nothing, for a disk that is not finite; the oversize list is the
  // caller's.
  uint32_t SnapshotOverlap(glm::vec3 center, float radius, uint32_t mask, TriggerQuery triggers, ColliderId* out) {
    const bool withTriggers = triggers == TriggerQuery::Include;
    if (snap_.ExactCount() == 0) {
      return snap_.QueryInto<true>(center, radius, maxGridBound_, mask, withTriggers, out);
    }
    const uint32_t count = snap_.Query<false>(center, radius, maxGridBound_, mask, withTriggers);
    if (count == physics_detail::OverlapSnapshot::kNone) return count;
    const uint32_t* hits = snap_.Hits();
    const physics_detail::SphereColumns& cols = snap_.Columns();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t slot = cols.slot[hits[i]];
      out[kept] = cols.id[hits[i]];
      kept += slot == kNoSlot || SphereTouches(shapes_[slot], center, radius);
    }
    return kept;
  }

  OverlapHit HitOf(ColliderId id, glm::vec3 position) const {
    return OverlapHit{position, id, userOfId_[id], tagOfId_[id]};
  }

  // OverlapSphereHits from the snapshot, which must be valid, and the
  // oversize list. A plain sphere's centre in the columns is its pose's
  // position to the bit (SetPose and Refresh store it unchanged), and the
  // query has just read it: only other shapes look their pose up. Returns
  // false, finding nothing, for a disk that is not finite.
  bool SnapshotHits(glm::vec3 center, float radius, uint32_t mask, TriggerQuery triggers,
                    std::vector<OverlapHit>& out) {
    const bool withTriggers = triggers == TriggerQuery::Include;
    const uint32_t count = snap_.Query<false>(center, radius, maxGridBound_, mask, withTriggers);
    if (count == physics_detail::OverlapSnapshot::kNone) return false;
    // Appended into reserved room: resizing to the count first filled
    // every hit with its defaults only to overwrite it, a hundredth of a
    // scan pass.
    if (out.capacity() < count) out.reserve(count);
    const uint32_t* hits = snap_.Hits();
    const physics_detail::SphereColumns& cols = snap_.Columns();
    const uint32_t* slots = slotOfId_.data();
    const uint8_t* centred = centred_.data();
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t e = hits[i];
      const uint32_t exact = cols.slot[e];
      if (exact != kNoSlot && !SphereTouches(shapes_[exact], center, radius)) continue;
      const ColliderId id = cols.id[e];
      const uint32_t slot = slots[id];
      out.push_back(HitOf(id, centred[slot] ? glm::vec3(cols.x[e], cols.y[e], cols.z[e]) : poses_[slot].position));
    }
    const uint8_t reject = triggers == TriggerQuery::Ignore ? uint8_t{kTriggerFlag} : uint8_t{0};
    for (uint32_t slot : oversize_) {
      const Hot& h = grid_[slot];
      const glm::vec3 d = h.center - center;
      bool hit = OnMask(h, mask) && !(h.flags & reject) && BoundsMeet(d.x, d.y, d.z, radius + h.bound);
      if (hit && !(h.flags & kSphereFlag)) hit = SphereTouches(shapes_[slot], center, radius);
      if (hit) out.push_back(HitOf(h.id, poses_[slot].position));
    }
    return true;
  }

  // Calls fn(hot) for every active slot that may touch the sphere; the
  // caller runs the exact test. Falls back to a full scan for unbounded or
  // huge spheres, where visiting cells would cost more than visiting slots.
  template <class Fn>
  void ForEachNear(glm::vec3 center, float radius, Fn&& fn) const {
    const float e = radius + maxGridBound_;
    const int64_t maxCells = 4 * static_cast<int64_t>(live_) + 64;
    if (grid_.ForEachInDisk(center.x, center.z, e, maxCells, fn)) {
      for (uint32_t slot : oversize_) fn(grid_[slot]);
      return;
    }
    for (uint32_t slot = 0; slot < grid_.SlotCount(); ++slot) {
      const Hot& h = grid_[slot];
      if ((h.flags & kActive) == kActive) fn(h);
    }
  }

  bool Accepts(uint32_t slot, uint32_t mask, TriggerQuery triggers) const {
    const Hot& h = grid_[slot];
    if ((h.flags & kActive) != kActive || !OnMask(h, mask)) return false;
    return !(triggers == TriggerQuery::Ignore && (h.flags & kTriggerFlag));
  }

  // Brings Bullet up to date with every collider touched since the last cast.
  void SyncBullet() {
    WorldShape scratch;
    for (uint32_t slot : dirty_) {
      Hot& h = grid_[slot];
      h.flags &= ~kDirty;
      Cold& c = cold_[slot];
      if (!libraryCasts_ && (h.flags & kSphereFlag)) {
        // Spheres are cast against from the columns (see Cast); a pending
        // one's hot record may lag, and nothing here needs it.
        if (c.inBullet) world_->removeCollisionObject(c.object.get());
        c.inBullet = false;
        continue;
      }
      const WorldShape& ws = ShapeAt(slot, scratch);
      glm::vec3 lo;
      glm::vec3 hi;
      physics_detail::WorldBounds(ws, lo, hi);
      const bool want = (h.flags & kActive) == kActive && Finite(lo) && Finite(hi) &&
                        glm::all(glm::lessThan(glm::abs(lo), glm::vec3(kMaxBulletExtent))) &&
                        glm::all(glm::lessThan(glm::abs(hi), glm::vec3(kMaxBulletExtent)));
      if (!want) {
        if (c.inBullet) world_->removeCollisionObject(c.object.get());
        c.inBullet = false;
        continue;
      }
      if (!c.object) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setUserIndex(static_cast<int>(slot));
      }
      // The Bullet shape only sizes the object for anyone inspecting Bullet's
      // world: the casts read the exact shape, and the tree box is ours.
      const BulletShapeKey key = KeyFor(local_[slot], ws);
      if (!(key == c.builtKey)) {
        if (c.btShape && key.kind == ShapeKind::Sphere && c.builtKey.kind == ShapeKind::Sphere) {
          // In place: a scaling sphere must not allocate.
          static_cast<btSphereShape*>(c.btShape.get())->setUnscaledRadius(key.dims.x);
        } else {
          // Bullet caches the shape type in the broadphase proxy, so a new
          // shape goes in through a fresh add.
          if (c.inBullet) world_->removeCollisionObject(c.object.get());
          c.inBullet = false;
          c.btShape = BuildShape(key);
          c.object->setCollisionShape(c.btShape.get());
        }
        c.builtKey = key;
      }
      btTransform xf;
      xf.setOrigin(ToBt(ws.center));
      xf.setRotation(btQuaternion(ws.rotation.x, ws.rotation.y, ws.rotation.z, ws.rotation.w));
      c.object->setWorldTransform(xf);
      if (!c.inBullet) {
        world_->addCollisionObject(c.object.get());
        c.inBullet = true;
      } else if (glm::all(glm::greaterThanEqual(lo, c.fatLo)) && glm::all(glm::lessThanEqual(hi, c.fatHi))) {
        continue;
      }
      c.fatLo = lo - glm::vec3(kBulletSlack);
      c.fatHi = hi + glm::vec3(kBulletSlack);
      broadphase_->setAabb(c.object->getBroadphaseHandle(), ToBt(c.fatLo), ToBt(c.fatHi), dispatcher_.get());
    }
    dirty_.clear();
  }

  // Casting to +infinity is done as a cast to just past the far side of
  // everything in the world, which also keeps the cast's numbers modest.
  float ReachFrom(glm::vec3 origin, float maxDistance, float radius) const {
    btVector3 lo;
    btVector3 hi;
    broadphase_->getBroadphaseAabb(lo, hi);
    const glm::vec3 far = glm::max(glm::abs(ToGlm(lo) - origin), glm::abs(ToGlm(hi) - origin));
    return std::min(maxDistance, glm::length(far) + radius + 1.0f);
  }

  // The nearest hit a cast has found so far, from whichever index: ties
  // (within kTieDistance, plus float noise at long range) go to the lower
  // id, so neither the visiting order nor the index shows in the result.
  struct CastBest {
    float t = std::numeric_limits<float>::infinity();
    ColliderId id = kNoCollider;
    WorldShape shape;  // a copy: the contact is worked out from it at the end

    bool Beats(float at, ColliderId other) const {
      if (id == kNoCollider) return true;
      const float tie = kTieDistance + 1e-6f * at;
      return at < t - tie || (at <= t + tie && other < id);
    }
  };

  // The part of a cast every candidate goes through: the cheap bounding
  // test, the start-touch rule, the exact cast and the offer to `best`.
  struct CastLine {
    glm::vec3 origin;
    glm::vec3 dir;
    float radius;
    float length;

    // The tree's boxes are loose (see kBulletSlack) and the columns' runs
    // are whole cells, so most candidates miss even the bounding sphere;
    // that test is a fraction of the exact one. Its margin covers float
    // rounding in the perpendicular offset.
    bool MayMeet(glm::vec3 center, float bound) const {
      const glm::vec3 m = center - origin;
      const float along = glm::dot(m, dir);
      const float reach = bound + radius;
      if (along < -reach || along - reach > length) return false;
      const glm::vec3 perp = m - dir * along;
      const float slack = reach * 1.001f + 1e-4f + 1e-6f * std::abs(along);
      return glm::dot(perp, perp) <= slack * slack;
    }
    void Offer(const WorldShape& shape, ColliderId id, CastBest& best) const {
      if (SphereTouches(shape, origin, radius)) return;
      const float t = physics_detail::CastAgainst(shape, origin, dir, radius, length);
      // A miss is +infinity, which an unbounded length would let through.
      if (!(t <= length) || std::isinf(t) || !best.Beats(t, id)) return;
      best.t = t;
      best.id = id;
      best.shape = shape;
    }
    // A sphere collider from the columns. Spheres Bullet would not hold (not
    // finite, or out past kMaxBulletExtent) are never hit, as they were when
    // Bullet answered for spheres.
    void OfferSphere(glm::vec3 center, float bound, ColliderId id, CastBest& best) const {
      if (!MayMeet(center, bound)) return;
      const glm::vec3 lo = center - glm::vec3(bound);
      const glm::vec3 hi = center + glm::vec3(bound);
      if (!(Finite(lo) && Finite(hi) && glm::all(glm::lessThan(glm::abs(lo), glm::vec3(kMaxBulletExtent))) &&
            glm::all(glm::lessThan(glm::abs(hi), glm::vec3(kMaxBulletExtent))))) {
        return;
      }
      WorldShape s;
      s.kind = ShapeKind::Sphere;
      s.center = center;
      s.radius = bound;
      s.bound = bound;
      Offer(s, id, best);
    }
  };

  // Visits the proxies whose boxes the cast's swept box crosses, in whatever
  // order Bullet's tree yields them.
  struct CastVisitor final : btBroadphaseRayCallback {
    const BulletPhysicsWorld* world;
    uint32_t mask;
    TriggerQuery triggers;
    const CastLine& line;
    CastBest& best;
    WorldShape scratch;

    CastVisitor(const BulletPhysicsWorld* w, uint32_t m, TriggerQuery t, const CastLine& l, CastBest& b)
        : world(w), mask(m), triggers(t), line(l), best(b) {
      // The tree walk wants these precomputed, as Bullet's own ray callback does.
      const btVector3 bd = ToBt(line.dir);
      for (int i = 0; i < 3; ++i) {
        m_rayDirectionInverse[i] = bd[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / bd[i];
        m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
      }
      m_lambda_max = line.length;
    }

    bool process(const btBroadphaseProxy* proxy) override {
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const auto slot = static_cast<uint32_t>(object->getUserIndex());
      if (!world->Accepts(slot, mask, triggers)) return true;
      const Hot& h = world->grid_[slot];
      if (!line.MayMeet(h.center, h.bound)) return true;
      line.Offer(world->ShapeAt(slot, scratch), h.id, best);
      return true;
    }
  };

  // Bullet's part of a cast: every collider it holds (all of them under
  // libraryCasts, else the shapes that are not spheres).
  void LibraryCast(glm::vec3 origin, float radius, glm::vec3 dir, float maxDistance, uint32_t mask,
                   TriggerQuery triggers, CastBest& best) {
    SyncBullet();
    if (world_->getNumCollisionObjects() == 0) return;
    const float length = ReachFrom(origin, maxDistance, radius);
    if (!(length > 0.0f)) return;
    const CastLine line{origin, dir, radius, length};
    CastVisitor visitor(this, mask, triggers, line, best);
    const btVector3 extent(radius, radius, radius);
    broadphase_->rayTest(ToBt(origin), ToBt(origin + dir * length), visitor, -extent, extent);
  }

  // The spheres' part of a cast, from the same columns the overlaps read,
  // which every move keeps current: nothing to settle or push to a tree
  // first. A finite cast walks the snapshot's rows along its path (and the
  // short oversize list); anything else scans the whole list, which is
  // what a single cast between moves costs anyway.
  void ColumnCast(glm::vec3 origin, float radius, glm::vec3 dir, float maxDistance, uint32_t mask,
                  TriggerQuery triggers, CastBest& best) {
    const CastLine line{origin, dir, radius, maxDistance};
    const bool withTriggers = triggers == TriggerQuery::Include;
    const auto run = [&](const physics_detail::SphereColumns& cols, uint32_t begin, uint32_t end) {
      const uint32_t* sel = withTriggers ? cols.all.data() : cols.solid.data();
#if defined(__SSE2__)
      // Four entries a step through a looser MayMeet (the same sums, a
      // reach and a slack a hair wider for any rounding apart), so that the
      // mask and path tests, a coin toss per entry, cost no mispredictions:
      // only the few entries the loose test keeps are offered, and
      // OfferSphere decides them exactly. The columns run kPad entries past
      // the end, zero in the selections.
      const __m128 ox = _mm_set1_ps(origin.x), oy = _mm_set1_ps(origin.y), oz = _mm_set1_ps(origin.z);
      const __m128 dx = _mm_set1_ps(dir.x), dy = _mm_set1_ps(dir.y), dz = _mm_set1_ps(dir.z);
      const __m128 r = _mm_set1_ps(radius), len = _mm_set1_ps(maxDistance);
      const __m128 grow = _mm_set1_ps(1.01f), pad = _mm_set1_ps(1e-3f), padAlong = _mm_set1_ps(1e-5f);
      const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
      const __m128i qm = _mm_set1_epi32(static_cast<int>(mask));
      const __m128i none = _mm_set1_epi32(static_cast<int>(kNoSlot));
      const __m128i zero = _mm_setzero_si128();
      for (uint32_t e = begin; e < end; e += 4) {
        const __m128 mx = _mm_sub_ps(_mm_loadu_ps(cols.x.data() + e), ox);
        const __m128 my = _mm_sub_ps(_mm_loadu_ps(cols.y.data() + e), oy);
        const __m128 mz = _mm_sub_ps(_mm_loadu_ps(cols.z.data() + e), oz);
        const __m128 along = _mm_add_ps(_mm_add_ps(_mm_mul_ps(mx, dx), _mm_mul_ps(my, dy)), _mm_mul_ps(mz, dz));
        const __m128 reach = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_loadu_ps(cols.bound.data() + e), r), grow), pad);
        const __m128 px = _mm_sub_ps(mx, _mm_mul_ps(dx, along));
        const __m128 py = _mm_sub_ps(my, _mm_mul_ps(dy, along));
        const __m128 pz = _mm_sub_ps(mz, _mm_mul_ps(dz, along));
        const __m128 perp2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, px), _mm_mul_ps(py, py)), _mm_mul_ps(pz, pz));
        const __m128 slack = _mm_add_ps(reach, _mm_mul_ps(padAlong, _mm_and_ps(along, signless)));
        __m128 keep = _mm_cmpge_ps(along, _mm_sub_ps(_mm_setzero_ps(), reach));
        keep = _mm_and_ps(keep, _mm_cmple_ps(_mm_sub_ps(along, reach), len));
        keep = _mm_and_ps(keep, _mm_cmple_ps(perp2, _mm_mul_ps(slack, slack)));
        const __m128i selected = _mm_andnot_si128(
            _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sel + e)), qm), zero),
            _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cols.slot.data() + e)), none));
        unsigned bits = static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(keep, _mm_castsi128_ps(selected))));
        if (end - e < 4) bits &= (1u << (end - e)) - 1;
        for (; bits; bits &= bits - 1) {
          const uint32_t k = e + static_cast<uint32_t>(std::countr_zero(bits));
          line.OfferSphere(glm::vec3(cols.x[k], cols.y[k], cols.z[k]), cols.bound[k], cols.id[k], best);
        }
      }
#else
      for (uint32_t e = begin; e < end; ++e) {
        if (!(sel[e] & mask) || cols.slot[e] != kNoSlot) continue;
        line.OfferSphere(glm::vec3(cols.x[e], cols.y[e], cols.z[e]), cols.bound[e], cols.id[e], best);
      }
#endif
    };
    // The snapshot's cells follow the overlaps' radii; a cast asks for
    // narrow ones, as it reads the cells along a thin path.
    const auto walk = [&] {
      float t0 = 0.0f;
      float t1 = 0.0f;
      if (!snap_.Span(origin, dir, radius, maxGridBound_, t0, t1)) return false;
      t1 = std::min(t1, maxDistance);
      if (t0 > t1) return true;
      return snap_.ForEachRunAlong(origin + dir * t0, origin + dir * t1, radius, maxGridBound_,
                                   [&](uint32_t b, uint32_t e) { run(snap_.Columns(), b, e); });
    };
    if (UseSnapshot(radius + kCastCellRadius, false) && walk()) {
      for (uint32_t slot : oversize_) {
        const Hot& h = grid_[slot];
        if ((h.flags & kSphereFlag) && Accepts(slot, mask, triggers)) line.OfferSphere(h.center, h.bound, h.id, best);
      }
      return;
    }
    // The list marks shapes that are not spheres by their slot alone.
    const physics_detail::SphereColumns& cols = scan_.Columns();
    const uint32_t* sel = withTriggers ? cols.all.data() : cols.solid.data();
    for (uint32_t e = 0; e < cols.Size(); ++e) {
      if (!(sel[e] & mask) || scan_.ExactAt(e)) continue;
      line.OfferSphere(glm::vec3(cols.x[e], cols.y[e], cols.z[e]), cols.bound[e], cols.id[e], best);
    }
  }

  bool Cast(glm::vec3 origin, float radius, glm::vec3 dir, float maxDistance, uint32_t mask, PhysicsHit& hit,
            TriggerQuery triggers) {
    if (mask == 0) return false;
    CastBest best;
    if (libraryCasts_) {
      Settle();
      LibraryCast(origin, radius, dir, maxDistance, mask, triggers, best);
    } else {
      ColumnCast(origin, radius, dir, maxDistance, mask, triggers, best);
      LibraryCast(origin, radius, dir, maxDistance, mask, triggers, best);
    }
    if (best.id == kNoCollider) return false;
    hit.collider = best.id;
    hit.distance = best.t;
    physics_detail::CastContact(best.shape, origin, dir, radius, best.t, hit.point, hit.normal);
    return true;
  }

  Grid grid_;                           // hot records, by slot
  std::vector<WorldShape> shapes_;      // by slot; current for non-spheres only
  std::vector<ColliderShape> local_;    // by slot
  std::vector<ColliderPose> poses_;     // by slot
  std::vector<Cold> cold_;              // by slot
  std::vector<uint32_t> slotOfId_;      // by id; kNoSlot once removed
  // By id, null once removed: a hit's user without a slot lookup, read in
  // the hits' id order, so a query's users come from a few lines.
  std::vector<void*> userOfId_;
  std::vector<void*> tagOfId_;  // by id, see SetTag
  std::vector<Mover> movers_;           // by slot
  std::vector<uint8_t> centred_;        // by slot: a sphere centred on its owner (kPlainSphere, packed)
  physics_detail::ScanList scan_;       // every live collider, by id
  std::vector<uint32_t> freeSlots_;
  std::vector<uint64_t> idBits_;        // a bit per id; all zero outside OverlapSphere
  std::vector<uint64_t> idSummary_;     // a bit per word of idBits_; likewise
  // OverlapSphere's hits before ordering: one per live collider and a scan
  // step, and kSmallSortMax at least.
  std::vector<ColliderId> hitScratch_;
  std::vector<ColliderId> userScratch_;  // OverlapSphereUsers' and OverlapSphereHits' ids, kept for their room
  std::vector<uint32_t> oversize_;      // active slots too wide (or too far out) for the grid
  std::vector<uint32_t> dirty_;         // slots Bullet has not seen since their last change
  std::vector<uint32_t> pending_;       // slots SetPose moved in the scan list alone; see Settle
  std::vector<uint64_t> previousPairs_;  // (lower id << 32 | higher id), sorted
  std::vector<uint64_t> currentPairs_;   // scratch, kept for its capacity
  size_t live_ = 0;
  // Live slots with the trigger flag, enabled or not: CollectTriggerEnters
  // has nothing to do without one.
  size_t triggers_ = 0;
  float maxGridBound_ = 0.0f;

  bool libraryCasts_;                   // every collider in Bullet, casts through it alone
  physics_detail::OverlapSnapshot snap_;  // grid-filed colliders, by cell; see UseSnapshot
  float snapRadiusSum_ = 0.0f;          // of the finite radii the current snapshot answered
  float snapAsking_ = 0.0f;             // radius of the query that may rebuild it
  bool snapValid_ = false;              // nothing but common moves since the last rebuild
  bool snapMoved_ = false;              // and not even those since the last rebuild or refresh
  uint32_t snapServed_ = 0;             // queries the current or last snapshot answered
  uint32_t snapSized_ = 0;              // of them, the overlaps with a finite radius
  uint32_t queriesSinceChange_ = 0;     // grid-served queries since the last change

  // Declared in construction order; destroyed in reverse, world first.
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btNullPairCache> pairCache_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btCollisionWorld> world_;
};

}  // namespace

std::unique_ptr<PhysicsWorld> CreatePhysicsWorld(const PhysicsWorldSettings& settings) {
  return std::make_unique<BulletPhysicsWorld>(settings);
}

}  // namespace rd
