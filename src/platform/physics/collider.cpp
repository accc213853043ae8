/*
 * Ties each collider component to an entry in the engine's PhysicsWorld and turns the world's
 * answers back into components. The entry is added disabled on creation, switched on and off with
 * the component's activity, and removed by the destructor. The entry's user pointer is the
 * component itself, which is what lets a query result be cast back. Until creation has run there
 * is no world, and the calls that would push state to it do nothing.
 */
#include "platform/physics/collider.h"

#include <glm/glm.hpp>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"

namespace rd {

RD_REGISTER_COMPONENT(SphereCollider)
RD_REGISTER_COMPONENT(BoxCollider)
RD_REGISTER_COMPONENT(CapsuleCollider)

void SphereCollider::Describe(Fields<SphereCollider>& f) {
  Collider::Describe(f);
  f.Add("radius", &SphereCollider::radius);
}
void BoxCollider::Describe(Fields<BoxCollider>& f) {
  Collider::Describe(f);
  f.Add("size", &BoxCollider::size);
}
void CapsuleCollider::Describe(Fields<CapsuleCollider>& f) {
  Collider::Describe(f);
  f.Add("radius", &CapsuleCollider::radius);
  f.Add("height", &CapsuleCollider::height);
  f.Add("direction", &CapsuleCollider::direction);
}

ColliderShape SphereCollider::Shape() const {
  ColliderShape s;
  s.kind = ShapeKind::Sphere;
  s.center = center;
  s.radius = radius;
  return s;
}
ColliderShape BoxCollider::Shape() const {
  ColliderShape s;
  s.kind = ShapeKind::Box;
  s.center = center;
  s.size = size;
  return s;
}
ColliderShape CapsuleCollider::Shape() const {
  ColliderShape s;
  s.kind = ShapeKind::Capsule;
  s.center = center;
  s.radius = radius;
  s.height = height;
  s.direction = direction;
  return s;
}

ColliderPose Collider::PoseOf(const Transform& t) {
  ColliderPose p;
  p.position = t.position();
  p.rotation = t.rotation();
  p.scale = t.lossyScale();
  return p;
}

int Collider::layer() const { return object().layer(); }

void Collider::OnCreate() {
  Engine* engine = object().engine();
  world_ = &engine->physics();
  // `this` is a Collider* here, and it must be stored as exactly that type, since the queries
  // below cast the void pointer straight back to Collider*.
  id_ = world_->Add(Shape(), PoseOf(transform()), object().layer(), isTrigger, this);
  // Add has just received the current pose, so recording its version spares a second push if the
  // object has not moved by the time it is activated.
  poseVersion_ = transform().version();
  world_->SetEnabled(id_, false);
}

// The engine's list holds the active colliders only, so the step's pose sync
// never visits a pool's waiting spares; joining and leaving it are a few
// stores each.
void Collider::OnActivate() {
  if (!world_) return;
  // SyncPose does nothing while the collider is inactive, so a move made in that time is caught up
  // here, before queries can see the entry. This relies on notifiedActive() already being true at
  // this point.
  SyncPose();
  world_->SetEnabled(id_, true);
  object().engine()->RegisterCollider(this);
}

void Collider::OnDeactivate() {
  if (!world_) return;
  world_->SetEnabled(id_, false);
  if (Engine* e = object().engine()) e->UnregisterCollider(this);
}

// Removing the entry keeps the world from handing out a dangling user pointer, so the world must
// outlive its colliders. UnregisterCollider is reached even for a collider that was never
// activated or has already been deactivated, and has to accept that.
Collider::~Collider() {
  if (!world_) return;
  world_->Remove(id_);
  if (Engine* e = object().engine()) e->UnregisterCollider(this);
}

// Pushes the shape and the trigger flag only; pose and layer have their own sync calls. Before
// creation nothing is lost, because OnCreate reads the same fields.
void Collider::Refresh() {
  if (!world_) return;
  world_->SetShape(id_, Shape());
  world_->SetTrigger(id_, isTrigger);
}

// A tag set before OnCreate is dropped, not remembered, so it has to be set once the collider is
// in the world.
void Collider::SetTag(void* tag) {
  if (world_) world_->SetTag(id_, tag);
}

void* Collider::tag() const { return world_ ? world_->Tag(id_) : nullptr; }

void Collider::SyncPose() {
  if (!world_ || !notifiedActive()) return;
  uint64_t v = transform().version();
  // Any difference counts, not just a higher number: with 7 stored and the transform at 9, the
  // pose is pushed once and 9 is stored, and the next call returns here.
  if (v == poseVersion_) return;
  poseVersion_ = v;
  world_->SetPose(id_, PoseOf(transform()));
}

// Unlike SyncPose this also runs for an inactive collider, so its layer is already right when it
// is enabled.
void Collider::SyncLayer() {
  if (world_) world_->SetLayer(id_, object().layer());
}

// ---- queries ---------------------------------------------------------------

namespace {

PhysicsWorld& World() {
  Engine& e = Engine::Current();
  // Queries see the poses of this moment, not of the step's start.
  e.SyncCollidersIfMoved();
  return e.physics();
}

// Returns false with `out` untouched when the world has no user pointer for the hit. Callers run
// it only after a successful query, so a miss also leaves their hit as it was.
bool Fill(const PhysicsHit& h, RaycastHit& out) {
  auto* c = static_cast<Collider*>(Engine::Current().physics().User(h.collider));
  if (!c) return false;
  out.collider = c;
  out.point = h.point;
  out.normal = h.normal;
  out.distance = h.distance;
  return true;
}

}  // namespace

bool Physics::RaycastFromScreen(const Camera& camera, glm::vec2 screenPoint, float maxDistance, uint32_t mask,
                                RaycastHit& hit) {
  glm::vec3 origin, dir;
  camera.ScreenPointToRay(screenPoint, origin, dir);
  return Raycast(origin, dir, maxDistance, mask, hit);
}

bool Physics::Raycast(glm::vec3 origin, glm::vec3 dir, float maxDistance, uint32_t mask, RaycastHit& hit) {
  PhysicsHit h;
  return World().Raycast(origin, dir, maxDistance, mask, h) && Fill(h, hit);
}

bool Physics::Linecast(glm::vec3 from, glm::vec3 to, uint32_t mask, RaycastHit& hit) {
  PhysicsHit h;
  return World().Linecast(from, to, mask, h) && Fill(h, hit);
}

std::vector<Collider*> Physics::OverlapSphere(glm::vec3 center, float radius, uint32_t mask) {
  std::vector<Collider*> out;
  OverlapSphere(center, radius, mask, out);
  return out;
}

void Physics::OverlapSphere(glm::vec3 center, float radius, uint32_t mask, std::vector<Collider*>& out) {
  // Process lifetime, game thread only (as every physics call): the users
  // of the last query, kept for their room.
  static std::vector<void*> users;
  World().OverlapSphereUsers(center, radius, mask, users);
  out.clear();
  out.reserve(users.size());
  // The world leaves null users out, so each entry is a real collider, in creation order.
  for (void* u : users) out.push_back(static_cast<Collider*>(u));
}

void Physics::OverlapSphereHits(glm::vec3 center, float radius, uint32_t mask, std::vector<OverlapHit>& out) {
  World().OverlapSphereHits(center, radius, mask, out);
}

bool Physics::SphereCast(glm::vec3 origin, float radius, glm::vec3 dir, float maxDistance, uint32_t mask,
                         RaycastHit& hit) {
  PhysicsHit h;
  // The distance is the travel of the sphere's centre: a sphere of radius 1 sent straight at a box
  // face 10 units away reports 9, with the point on the face.
  return World().SphereCast(origin, radius, dir, maxDistance, mask, h) && Fill(h, hit);
}

}  // namespace rd
