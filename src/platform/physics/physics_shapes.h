// World-space collider shapes and the exact tests between them.
//
// Internal to the physics service (physics_world.cpp and its tests): turns a
// ColliderShape plus the owner's pose into a shape in world space, decides
// whether two such shapes, or a shape and a query sphere, touch, and casts
// rays and spheres against one shape. Pure maths on glm; no Bullet and no
// storage. Overlap is closed: touching shapes overlap.
#pragma once

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/physics/physics.h"

namespace rd::physics_detail {

// 92 bytes; kept apart from the grid's hot records because only non-sphere
// candidates that pass the bounding-sphere test, and casts, ever read it.
struct WorldShape {
  ShapeKind kind = ShapeKind::Sphere;
  glm::vec3 center{0.0f};  // sphere and box centre, capsule segment midpoint
  float radius = 0.0f;     // sphere and capsule radius (box: 0)
  float bound = 0.0f;      // bounding-sphere radius about `center`
  glm::vec3 axis[3]{};     // box: unit world axes of its local x, y, z; capsule: axis[0] is its unit axis
  glm::vec3 half{0.0f};    // box half extents along axis[0..2]
  float halfSegment = 0.0f;  // capsule: half the distance between its cap centres
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // normalised pose rotation (spheres: identity, unused)
};
static_assert(sizeof(WorldShape) == 92);

// The scale rules: sphere radius x max |scale|; box edges x |scale| per axis;
// capsule radius x the larger of the two non-axis |scale|s and height x the
// axis |scale|. The centre offset is scaled (signed) and rotated.
WorldShape MakeWorldShape(const ColliderShape& shape, const ColliderPose& pose);
// MakeWorldShape for a sphere that already is one, updated in place: the
// per-tick path of most moving colliders, so it skips the rotation unless the
// centre is offset and writes only what a sphere uses.
inline void PoseSphere(const ColliderShape& shape, const ColliderPose& pose, WorldShape& out) {
  const glm::vec3 offset = shape.center * pose.scale;
  out.center = pose.position;
  if (offset != glm::vec3(0.0f)) {
    const float len2 = glm::dot(pose.rotation, pose.rotation);
    out.center += len2 > 0.0f ? (pose.rotation * (1.0f / std::sqrt(len2))) * offset : offset;
  }
  const glm::vec3 s = glm::abs(pose.scale);
  out.radius = (shape.radius > 0.0f ? shape.radius : 0.0f) * std::max(s.x, std::max(s.y, s.z));
  out.bound = out.radius;
}

// Tight axis-aligned bounds of the shape.
void WorldBounds(const WorldShape& shape, glm::vec3& lo, glm::vec3& hi);

bool SphereTouches(const WorldShape& shape, glm::vec3 center, float radius);
bool ShapesTouch(const WorldShape& a, const WorldShape& b);

// Distance t in [0, maxT] along origin + t * dir (dir of unit length) at which
// a sphere of radius `grow` (0 for a ray) first touches the shape; +infinity if
// it does not. The caller has already set aside shapes touching the start.
float CastAgainst(const WorldShape& shape, glm::vec3 origin, glm::vec3 dir, float grow, float maxT);
// Where that cast meets the shape's surface, and the unit surface normal there.
void CastContact(const WorldShape& shape, glm::vec3 origin, glm::vec3 dir, float grow, float t, glm::vec3& point,
                 glm::vec3& normal);

// Capsule segment end points.
inline glm::vec3 CapsuleA(const WorldShape& s) { return s.center - s.axis[0] * s.halfSegment; }
inline glm::vec3 CapsuleB(const WorldShape& s) { return s.center + s.axis[0] * s.halfSegment; }

}  // namespace rd::physics_detail
