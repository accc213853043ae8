// How a built tower finds its target: the all-around, directional-cone and
// straight-line scans with the five target priorities and their tie rules,
// turret and barrel aiming with the aim tolerance, and the line-of-sight
// test. The members live on UnitTower (unit_tower.h); their definitions are
// in tower_targeting.cpp. The choice among candidates is a pure function
// here, so tests and the scan benchmark can feed it without a scene.
//
// A scan runs once a frame with one overlap (or one sweep) and allocates
// nothing once its scratch lists have grown. It only reads the candidates:
// what a hit does is tower_hit.cpp's, when a shot leaves is tower_routines'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "units/unit_tower.h"

namespace rd {

// One unit the overlap found, reduced to what the priorities compare.
// `unit` is null for a collider without a unit; such a candidate can still
// be the nearest (and then yields no target that frame), never the weakest,
// toughest or first.
struct TargetCandidate {
  Unit* unit = nullptr;
  float distance = 0;       // from the tower to the candidate's collider, world units
  float hp = 0;             // current HP, shield not counted
  float distanceMoved = 0;  // along the creep's path; 0 for other units
  uint32_t order = 0;       // the collider's id, for lists not in id order; see ChooseTarget
};

// The index of the candidate `priority` chooses, or -1 when none qualifies.
// One pass; on a tie the candidate of lower `order` wins, and of equal
// order the earlier one, because only a strictly better one replaces it.
// So a list in overlap (id) order may leave every order 0, and a list in
// any other order that carries the ids chooses as that list would. Random
// draws one Random::Range over the candidates in the given order (and draws
// nothing when there are none); a priority outside the five is Random.
int ChooseTarget(std::span<const TargetCandidate> candidates, UnitTower::_TargetPriority priority);

// The rotation whose forward (+z) points along `dir`, y kept up; the
// convention of Transform::LookAt. Straight up or down keeps +z as up so the
// rotation stays defined. A zero `dir` gives the identity. Built from the
// half angles of yaw and pitch, without the look-at matrix: the cone scan
// makes one per candidate.
glm::quat TowerLookRotation(glm::vec3 dir);

// The angle between two rotations, degrees in [0, 180].
float RotationAngle(const glm::quat& a, const glm::quat& b);

// RotationAngle(a, b) < maxDegrees, without the arc cosine: the same test
// on the cosine of the half angle.
bool WithinAngle(const glm::quat& a, const glm::quat& b, float maxDegrees);

// WithinAngle(rotation, TowerLookRotation(dir), maxDegrees) for many
// directions against one rotation and limit, as a cone scan asks it. The
// limit's cosine is taken once; a direction is judged from the product of
// the rotation with its unnormalised yaw and pitch half-angle vectors (two
// square roots, no division), and only one whose answer lies within a hair
// of the edge, or near the look rotation's special cases (straight up or
// down, straight along -z), builds its rotation and takes WithinAngle's
// test. So every answer is WithinAngle's, the edge rule included.
class ConeTest {
 public:
  ConeTest(const glm::quat& rotation, float maxDegrees);
  bool Inside(glm::vec3 dir) const;
  // Inside, always by building the rotation.
  bool InsideExactly(glm::vec3 dir) const;

 private:
  enum class Kind : uint8_t { All, None, Test };
  glm::quat rotation_;
  float cosHalf_ = 0;   // WithinAngle's threshold on the half angle's cosine
  float cosHalf2_ = 0;  // its square, when the threshold is not negative
  Kind kind_ = Kind::Test;
};

// The unit on a collider's object, or null. Creeps and towers are found by
// their exact type first, which costs a pointer compare per component where
// the general search casts each one.
Unit* UnitOf(const Collider& collider);

// The yaw a tower (and its turret) takes for a targeting direction, as an
// about-the-vertical rotation: direction 0 faces +x, 90 faces +z.
glm::quat HeadingForDirection(float targetingDirection);

}  // namespace rd
