// Physics queries on layers: the engine's collision service.
//
// A PhysicsWorld keeps a flat set of colliders (sphere, box, capsule), each with
// the world transform of its owner, a layer 0..31, a trigger flag and an opaque
// user pointer, and answers the queries game code needs: nearest-hit rays and
// line casts, sphere overlaps, sphere sweeps, and the trigger pairs that began
// to overlap since the last poll. It knows nothing of scene objects: whoever owns
// a collider pushes its pose in with SetPose, and interprets the user pointer.
// It runs no dynamics (no bodies, no gravity, no contact response). The one
// implementation, physics_world.cpp, puts Bullet's collision module behind a
// uniform grid; neither shows through this header.
//
// Contracts shared by every call:
// - Distances are world units; a direction need not be normalised.
// - Touching counts as overlapping (closed intervals everywhere).
// - A mask is a bitset of layers: bit L selects layer L.
// - Disabled colliders are invisible to every query and to trigger pairs.
// - An id that was removed (or never added) is ignored by setters; getters then
//   return the defaults named at each one. Nothing throws.
// - Output vectors are cleared first, then filled.
// - Single-threaded: queries may refresh internal caches, so none is const.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace rd {

enum class ShapeKind : uint8_t { Sphere, Box, Capsule };

// Local-space shape of a collider, before the owner's scale and rotation.
// Fields that do not belong to `kind` are ignored.
struct ColliderShape {
  ShapeKind kind = ShapeKind::Sphere;
  glm::vec3 center{0.0f};  // offset from the owner's origin, in its local space
  float radius = 0.5f;     // sphere, capsule
  glm::vec3 size{1.0f};    // box: full edge lengths, not half extents
  float height = 2.0f;     // capsule: tip-to-tip length, caps included; never below 2 * radius
  int direction = 1;       // capsule axis: 0 = x, 1 = y, 2 = z (anything else reads as y)
};

// The owner's world transform. Scale is per local axis; only its magnitude
// sizes the shape (a mirrored owner has the same collider), while the centre
// offset follows the signed scale.
struct ColliderPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // w, x, y, z; normalised on use
  glm::vec3 scale{1.0f};
};

// Allocated from 1 upwards in creation order and never reused within one world,
// so a stale id can never name a newer collider. 0 is never a valid id.
using ColliderId = uint32_t;
inline constexpr ColliderId kNoCollider = 0;

struct PhysicsHit {
  ColliderId collider = kNoCollider;
  glm::vec3 point{0.0f};   // world-space contact point on the collider's surface
  glm::vec3 normal{0.0f};  // unit surface normal at `point`, facing the caster
  float distance = 0.0f;   // along the ray from its origin (for sweeps: travel of the sphere's centre)
};

enum class TriggerQuery : uint8_t { Include, Ignore };

// One hit of OverlapSphereHits: what a batch of target scans reads of each
// collider, so that none of them follows the user pointer to learn it.
struct OverlapHit {
  glm::vec3 position{0.0f};  // the owner's position (its pose's), not the shape's centre
  ColliderId id = kNoCollider;
  void* user = nullptr;  // as Add was given it
  void* tag = nullptr;   // as SetTag last gave it; null until then
};

inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
inline constexpr uint32_t LayerBit(int layer) { return (layer >= 0 && layer < 32) ? (1u << layer) : 0u; }

class PhysicsWorld {
 public:
  virtual ~PhysicsWorld() = default;

  // `layer` outside 0..31 is stored as 0. `user` is the caller's; the world
  // only hands it back and never dereferences it.
  virtual ColliderId Add(const ColliderShape& shape, const ColliderPose& pose, int layer, bool isTrigger,
                         void* user) = 0;
  // Called every tick for every moving collider, so it does constant work and,
  // once the world has warmed up, no allocation. Ray-type queries pick the new
  // pose up lazily.
  virtual void SetPose(ColliderId id, const ColliderPose& pose) = 0;
  virtual void SetShape(ColliderId id, const ColliderShape& shape) = 0;
  virtual void SetLayer(ColliderId id, int layer) = 0;  // ignored outside 0..31
  virtual void SetTrigger(ColliderId id, bool isTrigger) = 0;
  virtual void SetEnabled(ColliderId id, bool enabled) = 0;
  // A second opaque word, handed back with OverlapSphereHits; the caller
  // keeps it honest (the world never reads it).
  virtual void SetTag(ColliderId id, void* tag) = 0;
  virtual void Remove(ColliderId id) = 0;

  virtual bool Contains(ColliderId id) const = 0;
  virtual void* User(ColliderId id) const = 0;  // nullptr for an unknown id
  virtual void* Tag(ColliderId id) const = 0;   // nullptr for an unknown id
  virtual int Layer(ColliderId id) const = 0;   // -1 for an unknown id
  virtual bool IsTrigger(ColliderId id) const = 0;
  virtual bool IsEnabled(ColliderId id) const = 0;
  virtual ColliderShape Shape(ColliderId id) const = 0;
  virtual ColliderPose Pose(ColliderId id) const = 0;
  virtual size_t Count() const = 0;  // live colliders, enabled or not

  // Nearest hit along origin + t * normalize(dir), 0 <= t <= maxDistance (which
  // may be +infinity). Colliders that contain the origin are skipped, so a ray
  // cast from inside its owner's collider sees past it. Equal distances (within
  // 0.1 mm) go to the lower id. Hits are exact to float rounding. Returns false,
  // leaving `hit` untouched, when nothing is hit or dir is zero.
  virtual bool Raycast(glm::vec3 origin, glm::vec3 dir, float maxDistance, uint32_t mask, PhysicsHit& hit,
                       TriggerQuery triggers = TriggerQuery::Include) = 0;
  // Raycast from `from` towards `to`, limited to the segment between them.
  virtual bool Linecast(glm::vec3 from, glm::vec3 to, uint32_t mask, PhysicsHit& hit,
                        TriggerQuery triggers = TriggerQuery::Include) = 0;
  // Every collider touching the sphere, in ascending id (creation) order:
  // targeting breaks ties by that order. radius may be +infinity (everything
  // on the mask); a negative or NaN radius finds nothing.
  virtual void OverlapSphere(glm::vec3 center, float radius, uint32_t mask, std::vector<ColliderId>& out,
                             TriggerQuery triggers = TriggerQuery::Include) = 0;
  // OverlapSphere handing back the hits' user pointers, in the same order,
  // leaving out null ones: a caller that wants nothing else of a hit is
  // spared a lookup per id.
  virtual void OverlapSphereUsers(glm::vec3 center, float radius, uint32_t mask, std::vector<void*>& out,
                                  TriggerQuery triggers = TriggerQuery::Include) = 0;
  // The same set as OverlapSphere, with each hit's owner position, user and
  // tag, in no particular order (the same for the same world and queries):
  // a caller that breaks its ties by id is spared the ordering and a lookup
  // per hit.
  virtual void OverlapSphereHits(glm::vec3 center, float radius, uint32_t mask, std::vector<OverlapHit>& out,
                                 TriggerQuery triggers = TriggerQuery::Include) = 0;
  // First collider met by a sphere of `radius` moving from origin along dir.
  // Colliders already touching the sphere at origin are skipped. Same tie and
  // return rules as Raycast; radius <= 0 is a Raycast.
  virtual bool SphereCast(glm::vec3 origin, float radius, glm::vec3 dir, float maxDistance, uint32_t mask,
                          PhysicsHit& hit, TriggerQuery triggers = TriggerQuery::Include) = 0;

  // Pairs (first < second) that overlap now but did not at the previous call,
  // where at least one of the two is a trigger, ignoring layers (the caller's
  // layer rules decide what a contact means). Sorted ascending by (first,
  // second). The first call reports every current overlap. A pair that stops
  // overlapping, or loses a member to disabling, is reported again when it
  // overlaps once more; so is a pair that stops involving a trigger and regains
  // one. Polled once per tick.
  virtual void CollectTriggerEnters(std::vector<std::pair<ColliderId, ColliderId>>& out) = 0;
};

// Tuning for the uniform grid behind overlap queries and trigger pairs.
struct PhysicsWorldSettings {
  // Edge of a grid cell on the ground plane (x, z), in world units; anything
  // not positive and finite means the default. Colliders whose bounding
  // radius exceeds one cell live on a short list that every query scans
  // instead, so terrain-sized boxes cost a few checks, not many cells. 5 was
  // the fastest for creeps of radius 0.3 to 0.7 and 8-unit tower ranges
  // (bench/physics_bench.cpp); 3 to 6 are within a tenth of it.
  float cellSize = 5.0f;
  // Rays and sphere sweeps against spheres are answered from the overlap
  // columns (the snapshot, else the whole list), Bullet's tree serving the
  // other shapes alone, so moving creeps never refresh the tree. True keeps
  // every collider in Bullet and casts through it alone: the reference the
  // tests hold the columns' answers to.
  bool libraryCasts = false;
};

std::unique_ptr<PhysicsWorld> CreatePhysicsWorld(const PhysicsWorldSettings& settings = {});

}  // namespace rd
