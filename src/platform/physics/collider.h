// Collider components: the scene side of the physics service. A collider
// registers its shape with the engine's PhysicsWorld when its object is
// created, follows its transform (the pose is pushed before each step's
// queries and trigger checks), is invisible to queries while inactive, and
// leaves the world when destroyed. Sizes are in the object's local units and
// scale with it.
//
// Physics is the query facade game code calls: every query takes a layer
// mask, and hits name the collider, so the transform, layer and any
// component of the hit object are one step away.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/field.h"
#include "platform/physics/physics.h"

namespace rd {

class Camera;

class Collider : public Component {
 public:
  bool isTrigger = false;
  glm::vec3 center{0};

  ColliderId id() const { return id_; }
  int layer() const;
  virtual ColliderShape Shape() const = 0;
  // Pushes the shape again after a field changed at run time.
  void Refresh();
  // An opaque word the physics world keeps beside the collider and hands
  // back with Physics::OverlapSphereHits, so a batch of scans learns it
  // without reaching the collider. Null until set; the setter's code keeps
  // it true (the units cache the collider's unit in it).
  void SetTag(void* tag);
  void* tag() const;

  // Engine internals. While the collider is in the engine's list the engine
  // pushes its pose (and keeps the pose version); SyncPose is for the
  // moment it joins.
  void SyncPose();
  static ColliderPose PoseOf(const Transform& t);
  void SyncLayer();
  size_t engineSlot = SIZE_MAX;  // index in the engine's list of active colliders

  ~Collider() override;

  template <typename T>
  static void Describe(Fields<T>& f) {
    f.Add("isTrigger", &Collider::isTrigger);
    f.Add("center", &Collider::center);
  }

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  friend class Engine;
  ColliderId id_ = kNoCollider;
  uint64_t poseVersion_ = UINT64_MAX;
  PhysicsWorld* world_ = nullptr;
};

class SphereCollider final : public Collider {
  RD_COMPONENT(SphereCollider)
 public:
  float radius = 0.5f;
  ColliderShape Shape() const override;
  static void Describe(Fields<SphereCollider>& f);
};

class BoxCollider final : public Collider {
  RD_COMPONENT(BoxCollider)
 public:
  glm::vec3 size{1};
  ColliderShape Shape() const override;
  static void Describe(Fields<BoxCollider>& f);
};

class CapsuleCollider final : public Collider {
  RD_COMPONENT(CapsuleCollider)
 public:
  float radius = 0.5f;
  float height = 2;
  int direction = 1;  // 0 = x, 1 = y, 2 = z
  ColliderShape Shape() const override;
  static void Describe(Fields<CapsuleCollider>& f);
};

struct RaycastHit {
  Collider* collider = nullptr;
  glm::vec3 point{0};
  glm::vec3 normal{0};
  float distance = 0;

  Object& object() const { return collider->object(); }
  Transform& transform() const { return collider->transform(); }
  int layer() const { return collider->object().layer(); }
  template <typename T>
  T* GetComponent() const {
    return collider->object().GetComponent<T>();
  }
};

inline constexpr float kInfinity = INFINITY;

class Physics {
 public:
  // The ray from the camera through a screen point (pixels, origin
  // bottom-left).
  static bool RaycastFromScreen(const Camera& camera, glm::vec2 screenPoint, float maxDistance, uint32_t mask,
                                RaycastHit& hit);
  static bool Raycast(glm::vec3 origin, glm::vec3 dir, float maxDistance, uint32_t mask, RaycastHit& hit);
  static bool Linecast(glm::vec3 from, glm::vec3 to, uint32_t mask, RaycastHit& hit);
  // Colliders touching the sphere in creation order; radius may be
  // kInfinity.
  static std::vector<Collider*> OverlapSphere(glm::vec3 center, float radius, uint32_t mask);
  // The same into `out`, emptied first: a caller that asks every few steps
  // and keeps its list allocates nothing once the list has the room.
  static void OverlapSphere(glm::vec3 center, float radius, uint32_t mask, std::vector<Collider*>& out);
  // The same colliders as OverlapSphere in no particular order, each with
  // its object's position, its collider (`user`) and its tag: a scan that
  // breaks its ties by id reads neither the collider nor its transform.
  static void OverlapSphereHits(glm::vec3 center, float radius, uint32_t mask, std::vector<OverlapHit>& out);
  // Skips colliders that already touch the sphere at `origin`.
  static bool SphereCast(glm::vec3 origin, float radius, glm::vec3 dir, float maxDistance, uint32_t mask,
                         RaycastHit& hit);
};

}  // namespace rd
