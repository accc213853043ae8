#include "platform/physics/physics_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rd::physics_detail {
namespace {

constexpr float kNoHit = std::numeric_limits<float>::infinity();

float Dist2(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 d = a - b;
  return glm::dot(d, d);
}

float PointSegmentDist2(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  float t = len2 > 0.0f ? glm::dot(p - a, ab) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return Dist2(p, a + ab * t);
}

// Closest points of two segments (after Ericson, Real-Time Collision Detection 5.1.9).
float SegmentSegmentDist2(glm::vec3 p1, glm::vec3 q1, glm::vec3 p2, glm::vec3 q2) {
  constexpr float kEps = 1e-12f;
  const glm::vec3 d1 = q1 - p1;
  const glm::vec3 d2 = q2 - p2;
  const glm::vec3 r = p1 - p2;
  const float a = glm::dot(d1, d1);
  const float e = glm::dot(d2, d2);
  const float f = glm::dot(d2, r);
  float s = 0.0f;
  float t = 0.0f;
  if (a <= kEps && e <= kEps) return glm::dot(r, r);
  if (a <= kEps) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= kEps) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;
      s = denom > 0.0f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return Dist2(p1 + d1 * s, p2 + d2 * t);
}

glm::vec3 ToBoxLocal(const WorldShape& box, glm::vec3 p) {
  const glm::vec3 d = p - box.center;
  return {glm::dot(d, box.axis[0]), glm::dot(d, box.axis[1]), glm::dot(d, box.axis[2])};
}

float LocalPointBoxDist2(glm::vec3 local, glm::vec3 half) {
  const glm::vec3 outside = glm::max(glm::abs(local) - half, glm::vec3(0.0f));
  return glm::dot(outside, outside);
}

// Whether segment a..b (box-local) comes within sqrt(limit2) of the box. The
// squared distance from a point on the segment to the box is convex in the
// segment parameter, so a golden-section search finds its minimum; it stops as
// soon as any probe is close enough. A closed form needs a case split over the
// box's faces, edges and corners that is easy to get wrong for a test that only
// capsule-vs-box trigger pairs use.
bool LocalSegmentNearBox(glm::vec3 a, glm::vec3 b, glm::vec3 half, float limit2) {
  auto f = [&](float t) { return LocalPointBoxDist2(a + (b - a) * t, half); };
  if (f(0.0f) <= limit2 || f(1.0f) <= limit2) return true;
  constexpr float kInvPhi = 0.6180339887f;
  float lo = 0.0f;
  float hi = 1.0f;
  float x1 = hi - kInvPhi * (hi - lo);
  float x2 = lo + kInvPhi * (hi - lo);
  float f1 = f(x1);
  float f2 = f(x2);
  for (int i = 0; i < 48; ++i) {
    if (f1 <= limit2 || f2 <= limit2) return true;
    if (f1 < f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - kInvPhi * (hi - lo);
      f1 = f(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + kInvPhi * (hi - lo);
      f2 = f(x2);
    }
  }
  return std::min(f1, f2) <= limit2;
}

// Separating-axis test for two oriented boxes (after Ericson 4.4.1). The
// epsilon on |R| keeps near-parallel edge pairs from producing a zero cross
// product that would falsely separate.
bool BoxesTouch(const WorldShape& a, const WorldShape& b) {
  constexpr float kEps = 1e-6f;
  float R[3][3];
  float AbsR[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      R[i][j] = glm::dot(a.axis[i], b.axis[j]);
      AbsR[i][j] = std::abs(R[i][j]) + kEps;
    }
  }
  const glm::vec3 tw = b.center - a.center;
  const float t[3] = {glm::dot(tw, a.axis[0]), glm::dot(tw, a.axis[1]), glm::dot(tw, a.axis[2])};
  const float ea[3] = {a.half.x, a.half.y, a.half.z};
  const float eb[3] = {b.half.x, b.half.y, b.half.z};
  for (int i = 0; i < 3; ++i) {
    const float rb = eb[0] * AbsR[i][0] + eb[1] * AbsR[i][1] + eb[2] * AbsR[i][2];
    if (std::abs(t[i]) > ea[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = ea[0] * AbsR[0][j] + ea[1] * AbsR[1][j] + ea[2] * AbsR[2][j];
    if (std::abs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + eb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3;
    const int i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3;
      const int j2 = (j + 2) % 3;
      const float ra = ea[i1] * AbsR[i2][j] + ea[i2] * AbsR[i1][j];
      const float rb = eb[j1] * AbsR[i][j2] + eb[j2] * AbsR[i][j1];
      if (std::abs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}


// The cast helpers below work in double: a ray that grazes a shape from 50
// units away loses most of a float's digits to cancellation in the quadratic
// (measured up to 0.6 mm off in float), and casts are rare enough per tick
// that the wider type costs nothing that shows.
using dvec3 = glm::dvec3;
constexpr double kNoHitD = std::numeric_limits<double>::infinity();

// Entry distance of a ray into a sphere, or +infinity; 0 from inside. The
// discriminant comes from the perpendicular offset rather than b^2 - c, which
// cancels badly near tangency.
double RaySphere(dvec3 o, dvec3 d, dvec3 c, double r) {
  const dvec3 m = o - c;
  const double b = glm::dot(m, d);
  const double cc = glm::dot(m, m) - r * r;
  if (cc <= 0.0) return 0.0;
  if (b > 0.0) return kNoHitD;
  const dvec3 perp = m - d * b;
  const double disc = r * r - glm::dot(perp, perp);
  if (disc < 0.0) return kNoHitD;
  return cc / (-b + std::sqrt(disc));  // = -b - sqrt(disc), without the cancellation
}

// Entry distance into the side of the finite cylinder around a..b (caps not
// included: callers union it with the end spheres, which cover any entry
// through the flat ends).
double RayCylinderSide(dvec3 o, dvec3 d, dvec3 a, dvec3 b, double r) {
  const dvec3 ba = b - a;
  const double baba = glm::dot(ba, ba);
  if (!(baba > 0.0)) return kNoHitD;
  const dvec3 axis = ba / std::sqrt(baba);
  // Work in the plane across the axis: the side is a circle there.
  const dvec3 oa = o - a;
  const dvec3 op = oa - axis * glm::dot(oa, axis);
  const dvec3 dp = d - axis * glm::dot(d, axis);
  const double qa = glm::dot(dp, dp);
  if (!(qa > 1e-18)) return kNoHitD;  // parallel to the axis: the end spheres decide
  const double qb = glm::dot(op, dp);
  const double qc = glm::dot(op, op) - r * r;
  if (qc <= 0.0 || qb >= 0.0) return kNoHitD;  // inside the infinite cylinder, or moving away
  const dvec3 perp = op - dp * (qb / qa);
  const double disc = r * r - glm::dot(perp, perp);
  if (disc < 0.0) return kNoHitD;
  const double t = qc / (-qb + std::sqrt(disc * qa));
  const double y = glm::dot(oa + d * t, axis);
  return (y >= 0.0 && y * y <= baba) ? t : kNoHitD;
}

double RayCapsule(dvec3 o, dvec3 d, dvec3 a, dvec3 b, double r) {
  return std::min({RaySphere(o, d, a, r), RaySphere(o, d, b, r), RayCylinderSide(o, d, a, b, r)});
}

// Slab test in box-local coordinates; `axis` gets the slab entered last,
// which is the face hit.
double RayLocalBox(dvec3 o, dvec3 d, dvec3 half, int* axis) {
  double tmin = 0.0;
  double tmax = kNoHitD;
  int entered = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-15) {
      if (std::abs(o[i]) > half[i]) return kNoHitD;
      continue;
    }
    const double inv = 1.0 / d[i];
    double t1 = (-half[i] - o[i]) * inv;
    double t2 = (half[i] - o[i]) * inv;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tmin) {
      tmin = t1;
      entered = i;
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return kNoHitD;
  }
  if (axis) *axis = entered;
  return tmin;
}

// A box grown by r is the union of the box stretched by r along each axis in
// turn and the twelve edge capsules of radius r, so its entry is the earliest
// entry into any of them.
double RayLocalRoundedBox(dvec3 o, dvec3 d, dvec3 half, double r) {
  double best = kNoHitD;
  for (int i = 0; i < 3; ++i) {
    dvec3 stretched = half;
    stretched[i] += r;
    best = std::min(best, RayLocalBox(o, d, stretched, nullptr));
  }
  for (int i = 0; i < 3; ++i) {  // edges parallel to axis i
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    for (int sj = -1; sj <= 1; sj += 2) {
      for (int sk = -1; sk <= 1; sk += 2) {
        dvec3 a(0.0);
        a[j] = sj * half[j];
        a[k] = sk * half[k];
        dvec3 b = a;
        a[i] = -half[i];
        b[i] = half[i];
        best = std::min(best, RayCapsule(o, d, a, b, r));
      }
    }
  }
  return best;
}

dvec3 BoxLocalD(const WorldShape& box, dvec3 v) {
  return {glm::dot(v, dvec3(box.axis[0])), glm::dot(v, dvec3(box.axis[1])), glm::dot(v, dvec3(box.axis[2]))};
}

glm::vec3 ClosestOnSegment(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return a + ab * t;
}

glm::vec3 UnitOr(glm::vec3 v, glm::vec3 fallback) {
  const float len = glm::length(v);
  return len > 0.0f ? v / len : fallback;
}

}  // namespace

namespace {

glm::quat Normalised(const glm::quat& q) {
  const float len2 = glm::dot(q, q);
  return len2 > 0.0f ? q * (1.0f / std::sqrt(len2)) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace

WorldShape MakeWorldShape(const ColliderShape& shape, const ColliderPose& pose) {
  WorldShape out;
  out.kind = shape.kind;
  const glm::vec3 absScale = glm::abs(pose.scale);
  const glm::vec3 offset = shape.center * pose.scale;
  if (shape.kind == ShapeKind::Sphere) {
    PoseSphere(shape, pose, out);
    return out;
  }
  const glm::quat q = Normalised(pose.rotation);
  out.rotation = q;
  out.center = pose.position + q * offset;
  if (shape.kind == ShapeKind::Box) {
    out.half = glm::abs(shape.size) * absScale * 0.5f;
    out.axis[0] = q * glm::vec3(1.0f, 0.0f, 0.0f);
    out.axis[1] = q * glm::vec3(0.0f, 1.0f, 0.0f);
    out.axis[2] = q * glm::vec3(0.0f, 0.0f, 1.0f);
    out.bound = glm::length(out.half);
    return out;
  }
  const int dir = (shape.direction >= 0 && shape.direction <= 2) ? shape.direction : 1;
  const float other = std::max(absScale[(dir + 1) % 3], absScale[(dir + 2) % 3]);
  out.radius = std::max(shape.radius, 0.0f) * other;
  const float height = std::max(shape.height, 0.0f) * absScale[dir];
  out.halfSegment = std::max(0.0f, height * 0.5f - out.radius);
  glm::vec3 local(0.0f);
  local[dir] = 1.0f;
  out.axis[0] = q * local;
  out.bound = out.halfSegment + out.radius;
  return out;
}

void WorldBounds(const WorldShape& s, glm::vec3& lo, glm::vec3& hi) {
  glm::vec3 extent(s.radius);
  if (s.kind == ShapeKind::Box) {
    extent = glm::abs(s.axis[0]) * s.half.x + glm::abs(s.axis[1]) * s.half.y + glm::abs(s.axis[2]) * s.half.z;
  } else if (s.kind == ShapeKind::Capsule) {
    extent += glm::abs(s.axis[0]) * s.halfSegment;
  }
  lo = s.center - extent;
  hi = s.center + extent;
}

bool SphereTouches(const WorldShape& shape, glm::vec3 center, float radius) {
  switch (shape.kind) {
    case ShapeKind::Sphere: {
      const float r = shape.radius + radius;
      return Dist2(shape.center, center) <= r * r;
    }
    case ShapeKind::Box:
      return LocalPointBoxDist2(ToBoxLocal(shape, center), shape.half) <= radius * radius;
    case ShapeKind::Capsule: {
      const float r = shape.radius + radius;
      return PointSegmentDist2(center, CapsuleA(shape), CapsuleB(shape)) <= r * r;
    }
  }
  return false;
}

bool ShapesTouch(const WorldShape& first, const WorldShape& second) {
  const float bound = first.bound + second.bound;
  if (!(Dist2(first.center, second.center) <= bound * bound)) return false;
  const bool swap = static_cast<int>(first.kind) > static_cast<int>(second.kind);
  const WorldShape& a = swap ? second : first;
  const WorldShape& b = swap ? first : second;
  if (a.kind == ShapeKind::Sphere) return SphereTouches(b, a.center, a.radius);
  if (a.kind == ShapeKind::Box && b.kind == ShapeKind::Box) return BoxesTouch(a, b);
  if (a.kind == ShapeKind::Box) {
    return LocalSegmentNearBox(ToBoxLocal(a, CapsuleA(b)), ToBoxLocal(a, CapsuleB(b)), a.half, b.radius * b.radius);
  }
  const float r = a.radius + b.radius;
  return SegmentSegmentDist2(CapsuleA(a), CapsuleB(a), CapsuleA(b), CapsuleB(b)) <= r * r;
}

float CastAgainst(const WorldShape& shape, glm::vec3 origin, glm::vec3 dir, float grow, float maxT) {
  const dvec3 o(origin);
  const dvec3 d = glm::normalize(dvec3(dir));
  double t = kNoHitD;
  switch (shape.kind) {
    case ShapeKind::Sphere: t = RaySphere(o, d, dvec3(shape.center), double{shape.radius} + grow); break;
    case ShapeKind::Capsule:
      t = RayCapsule(o, d, dvec3(CapsuleA(shape)), dvec3(CapsuleB(shape)), double{shape.radius} + grow);
      break;
    case ShapeKind::Box: {
      const dvec3 lo = BoxLocalD(shape, o - dvec3(shape.center));
      const dvec3 ld = BoxLocalD(shape, d);
      t = grow > 0.0f ? RayLocalRoundedBox(lo, ld, dvec3(shape.half), grow)
                      : RayLocalBox(lo, ld, dvec3(shape.half), nullptr);
      break;
    }
  }
  return t <= maxT ? static_cast<float>(t) : kNoHit;
}

void CastContact(const WorldShape& shape, glm::vec3 origin, glm::vec3 dir, float grow, float t, glm::vec3& point,
                 glm::vec3& normal) {
  const glm::vec3 at = origin + dir * t;  // the ray's hit point, or the swept sphere's centre
  switch (shape.kind) {
    case ShapeKind::Sphere:
      normal = UnitOr(at - shape.center, -dir);
      point = shape.center + normal * shape.radius;
      return;
    case ShapeKind::Capsule: {
      const glm::vec3 core = ClosestOnSegment(at, CapsuleA(shape), CapsuleB(shape));
      normal = UnitOr(at - core, -dir);
      point = core + normal * shape.radius;
      return;
    }
    case ShapeKind::Box: {
      const glm::vec3 local = ToBoxLocal(shape, at);
      if (grow > 0.0f) {
        const glm::vec3 clamped = glm::clamp(local, -shape.half, shape.half);
        point = shape.center + shape.axis[0] * clamped.x + shape.axis[1] * clamped.y + shape.axis[2] * clamped.z;
        normal = UnitOr(at - point, -dir);
        return;
      }
      // On the surface the clamp is the point itself; the face entered gives the normal.
      const dvec3 d = BoxLocalD(shape, dvec3(dir));
      int axis = -1;
      RayLocalBox(BoxLocalD(shape, dvec3(origin) - dvec3(shape.center)), d, dvec3(shape.half), &axis);
      point = at;
      normal = axis < 0 ? -dir : shape.axis[axis] * (d[axis] > 0.0f ? -1.0f : 1.0f);
      return;
    }
  }
}

}  // namespace rd::physics_detail
