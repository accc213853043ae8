#include "units/tower_targeting.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/enum_names.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "units/tower_level_hooks.h"
#include "units/unit_creep.h"

namespace rd {

// ---- pure helpers --------------------------------------------------------------------

int ChooseTarget(std::span<const TargetCandidate> candidates, UnitTower::_TargetPriority priority) {
  using P = UnitTower::_TargetPriority;
  const int n = static_cast<int>(candidates.size());
  if (n == 0) return -1;
  int best = -1;
  // A tie goes to the lower order, and only once something is chosen: the
  // starting bounds below are never a candidate's to tie with.
  const auto earlier = [&](int i) { return best >= 0 && candidates[i].order < candidates[best].order; };
  switch (priority) {
    case P::Nearest: {
      float nearest = INFINITY;
      for (int i = 0; i < n; ++i) {
        const float d = candidates[i].distance;
        if (d < nearest || (d == nearest && earlier(i))) {
          nearest = d;
          best = i;
        }
      }
      return best;
    }
    case P::Weakest: {
      float lowest = INFINITY;
      for (int i = 0; i < n; ++i) {
        const float hp = candidates[i].hp;
        if (candidates[i].unit && hp > 0 && (hp < lowest || (hp == lowest && earlier(i)))) {
          lowest = hp;
          best = i;
        }
      }
      return best;
    }
    case P::Toughest: {
      // Starting at 0 with a strict compare is what keeps a unit at 0 HP out.
      float highest = 0;
      for (int i = 0; i < n; ++i) {
        const float hp = candidates[i].hp;
        if (candidates[i].unit && (hp > highest || (hp == highest && earlier(i)))) {
          highest = hp;
          best = i;
        }
      }
      return best;
    }
    case P::First: {
      // Likewise: a creep that has not moved yet is never the first.
      float furthest = 0;
      for (int i = 0; i < n; ++i) {
        const float moved = candidates[i].distanceMoved;
        if (candidates[i].unit && (moved > furthest || (moved == furthest && earlier(i)))) {
          furthest = moved;
          best = i;
        }
      }
      return best;
    }
    case P::Random:
    default:
      return Random::Range(0, n);
  }
}

glm::quat TowerLookRotation(glm::vec3 dir) {
  const float len2 = glm::dot(dir, dir);
  if (len2 < 1e-12f) return glm::quat(1, 0, 0, 0);
  const float flat2 = dir.x * dir.x + dir.z * dir.z;
  if (flat2 < 1e-12f * len2) return glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0, 0, 1));
  // Yaw about y, then pitch about x (positive pitch turns +z down), the
  // engine's Euler order. Each half angle comes from the direction of
  // (1 + cos, sin) of its full angle, scaled by the flat length h so no
  // division is needed; the pitch's stays well away from zero length.
  const float h = std::sqrt(flat2);
  const float len = std::sqrt(len2);
  float yc = h + dir.z, ys = dir.x;  // yaw: cos = z/h, sin = x/h
  float yl = std::sqrt(yc * yc + ys * ys);
  if (yl < 1e-9f * h) {  // straight along -z
    yc = 0;
    ys = 1;
    yl = 1;
  }
  yc /= yl;
  ys /= yl;
  float pc = len + h, ps = -dir.y;  // pitch: cos = h/len, sin = -y/len
  const float pl = std::sqrt(pc * pc + ps * ps);
  pc /= pl;
  ps /= pl;
  return glm::quat(yc * pc, yc * ps, ys * pc, -ys * ps);
}

float RotationAngle(const glm::quat& a, const glm::quat& b) {
  const float d = std::min(std::abs(glm::dot(a, b)), 1.0f);
  return glm::degrees(2.0f * std::acos(d));
}

bool WithinAngle(const glm::quat& a, const glm::quat& b, float maxDegrees) {
  if (maxDegrees > 180) return true;
  if (!(maxDegrees > 0)) return false;
  return std::min(std::abs(glm::dot(a, b)), 1.0f) > std::cos(glm::radians(maxDegrees) * 0.5f);
}

ConeTest::ConeTest(const glm::quat& rotation, float maxDegrees) : rotation_(rotation) {
  if (maxDegrees > 180) {
    kind_ = Kind::All;
  } else if (!(maxDegrees > 0)) {
    kind_ = Kind::None;
  } else {
    cosHalf_ = std::cos(glm::radians(maxDegrees) * 0.5f);
    cosHalf2_ = cosHalf_ * cosHalf_;
    // A threshold of 1 (a limit too small for its cosine to leave 1) no
    // clamped cosine passes. A below-zero one, or a rotation far from unit
    // length, whose rounding the hair below is not sized for: the look
    // rotation decides each time.
    if (cosHalf_ >= 1) kind_ = Kind::None;
    if (cosHalf_ < 0 || !(std::abs(glm::dot(rotation, rotation) - 1) < 1e-3f)) cosHalf2_ = -1;
  }
}

bool ConeTest::InsideExactly(glm::vec3 dir) const {
  if (kind_ != Kind::Test) return kind_ == Kind::All;
  return std::min(std::abs(glm::dot(rotation_, TowerLookRotation(dir))), 1.0f) > cosHalf_;
}

bool ConeTest::Inside(glm::vec3 dir) const {
  if (kind_ != Kind::Test) return kind_ == Kind::All;
  const float len2 = glm::dot(dir, dir);
  const float flat2 = dir.x * dir.x + dir.z * dir.z;
  // TowerLookRotation's special cases, and a margin around them: near -z
  // the yaw vector's first term cancels to a few bits, so the two ways of
  // working the answer out could disagree there by more than the hair.
  if (cosHalf2_ < 0 || !(len2 >= 1e-10f) || !(flat2 >= 1e-6f * len2) ||
      (dir.z < 0 && dir.x * dir.x < 1e-4f * dir.z * dir.z)) {
    return InsideExactly(dir);
  }
  // The look rotation is (yc pc, yc ps, ys pc, -ys ps) for the unit yaw
  // half-angle vector (yc, ys) ~ (h + z, x) and pitch one (pc, ps) ~
  // (len + h, -y), so its dot with the rotation is bilinear in the two and
  // the lengths divide out: dot^2 > c^2 is m^2 > c^2 |u|^2 |v|^2.
  const float h = std::sqrt(flat2);
  const float len = std::sqrt(len2);
  const float ux = h + dir.z, uy = dir.x;
  const float vx = len + h, vy = -dir.y;
  const glm::quat& a = rotation_;
  const float m = ux * (a.w * vx + a.x * vy) + uy * (a.y * vx - a.z * vy);
  const float scale = (ux * ux + uy * uy) * (vx * vx + vy * vy);
  const float lhs = m * m;
  const float rhs = cosHalf2_ * scale;
  // The hair: the two ways round differently, by a few float steps of the
  // unit-length answer; this is a thousand times that.
  const float hair = 1e-4f * scale;
  if (lhs > rhs + hair) return true;
  if (lhs < rhs - hair) return false;
  return InsideExactly(dir);
}

Unit* UnitOf(const Collider& collider) {
  const Object& o = collider.object();
  const TypeInfo* creep = &UnitCreep::StaticType();
  const TypeInfo* tower = &UnitTower::StaticType();
  for (const auto& c : o.components()) {
    const TypeInfo* t = &c->Type();
    if (t == creep) return static_cast<UnitCreep*>(c.get());
    if (t == tower) return static_cast<UnitTower*>(c.get());
  }
  return o.GetComponent<Unit>();
}

glm::quat HeadingForDirection(float targetingDirection) {
  return QuatFromEuler(glm::vec3(0, 360 - targetingDirection + 90, 0));
}

namespace {

constexpr size_t kFirstOverlapRoom = 64;

glm::vec3 DirectionOf(float degrees, float y) {
  const float r = glm::radians(degrees);
  return glm::vec3(std::cos(r), y, std::sin(r));
}

// Pitch about the local x axis, positive up (the engine's positive x pitch
// turns the forward axis down).
glm::quat PitchUp(float degrees) { return QuatFromEuler(glm::vec3(-degrees, 0, 0)); }

// Process lifetime, main thread only: the candidates of the scan running
// now, shared by every tower because a scan fills and reads it within one
// call. It grows to the largest overlap seen and never shrinks.
std::vector<TargetCandidate> candidates;
std::vector<Collider*> candidateCols;    // the collider of each candidate, Random's scan
std::vector<OverlapHit> hits;            // the other scans' overlap, chosen from as it is read

// UnitOf for a hit, through the unit its collider caches in its tag: the
// cache holds only what UnitOf found, and a unit joining or leaving the
// object clears it there (Unit::OnCreate, Unit::OnDestroyed), so it
// answers as UnitOf would. A collider without a unit is looked at afresh
// each time; the towers' masks rarely find one.
Unit* CacheUnitOf(Collider& collider) {
  Unit* unit = UnitOf(collider);
  if (unit) collider.SetTag(unit);
  return unit;
}
Unit* UnitOfHit(const OverlapHit& h) {
  return h.tag ? static_cast<Unit*>(h.tag) : CacheUnitOf(*static_cast<Collider*>(h.user));
}
Unit* CachedUnitOf(Collider& collider) {
  void* tag = collider.tag();
  return tag ? static_cast<Unit*>(tag) : CacheUnitOf(collider);
}

bool IsTargetingTower(UnitTower::_TowerType type) {
  return type == UnitTower::_TowerType::TurretTower || type == UnitTower::_TowerType::DirectionalAOETower;
}

}  // namespace

// ---- setters and queries -------------------------------------------------------------

bool UnitTower::SetTargetingArea(int tgtArea) {
  if (!IsTargetingTower(type) || tgtArea < 0 || tgtArea > 2) return false;
  return SetTargetingArea(static_cast<_TargetingArea>(tgtArea));
}

bool UnitTower::SetTargetingArea(_TargetingArea tgtArea) {
  if (!IsTargetingTower(type) || tgtArea == targetingArea) return false;
  targetingArea = tgtArea;
  StartScan();
  return true;
}

void UnitTower::SetTargetingDirection(float angle) {
  targetingDirection = angle;
  scanDirection = DirectionOf(angle, scanDirection.y);
  scanQuaternion = TowerLookRotation(scanDirection);
  const glm::quat heading = HeadingForDirection(angle);
  if (matchTowerDir2TargetDir) transform().SetRotation(heading);
  if (Object* turret = turretObject.get()) turret->transform().SetRotation(heading);
  TowerLevelHooks::Current().ShowIndicator(*this);
}

bool UnitTower::SetTargetPriority(int priority) {
  // The interface's four-way switch; First is left to content.
  static constexpr _TargetPriority kSwitch[] = {_TargetPriority::Nearest, _TargetPriority::Weakest,
                                                _TargetPriority::Toughest, _TargetPriority::Random};
  if (targetingArea == _TargetingArea::StraightLine || priority < 0 || priority > 3) return false;
  targetPriority = kSwitch[priority];
  return true;
}

bool UnitTower::SetTargetPriority(_TargetPriority priority) {
  if (targetingArea == _TargetingArea::StraightLine) return false;
  targetPriority = priority;
  return true;
}

void UnitTower::CheckForTarget(glm::vec3 screenPos) {
  Engine* engine = Engine::CurrentOrNull();
  Camera* cam = engine ? engine->MainCamera() : nullptr;
  if (!cam) return;
  RaycastHit hit;
  if (!Physics::RaycastFromScreen(*cam, glm::vec2(screenPos), kInfinity, maskTarget, hit)) return;
  if (Unit* unit = UnitOf(*hit.collider)) AssignTarget(unit);
}

void UnitTower::AssignTarget(Unit* tgt) {
  if (!tgt) return;
  if (glm::distance(tgt->GetTargetT()->position(), transform().position()) < effRange) target = tgt;
}

bool UnitTower::CheckIfInFOV(const Transform& t, glm::quat wantedRot) const {
  return WithinAngle(wantedRot, TowerLookRotation(t.position() - transform().position()), targetingFOV);
}

std::vector<Transform*> UnitTower::FilterTarget(const std::vector<Collider*>& cols, glm::quat wantedRot) const {
  std::vector<Transform*> inside;
  for (Collider* c : cols)
    if (c && CheckIfInFOV(c->transform(), wantedRot)) inside.push_back(&c->transform());
  return inside;
}

// ---- scans -----------------------------------------------------------------------------

void UnitTower::StartScan() {
  // A scan started before this one notices the new generation (or the new
  // area) on its next step and ends, so two never run past one frame.
  ++scanGeneration_;
  switch (targetingArea) {
    case _TargetingArea::AllAround:
      scanH_ = StartRoutine(ScanForTargetAllAround(), "TowerScanAllAround");
      break;
    case _TargetingArea::DirectionalCone:
      scanH_ = StartRoutine(ScanForTargetDirectional(), "TowerScanDirectional");
      break;
    case _TargetingArea::StraightLine:
      scanH_ = StartRoutine(ScanForTargetStraightLine(), "TowerScanStraightLine");
      break;
  }
}

void UnitTower::FaceTargetingDirection() {
  const glm::quat heading = HeadingForDirection(targetingDirection);
  if (matchTowerDir2TargetDir) transform().SetRotation(heading);
  if (Object* turret = turretObject.get()) turret->transform().SetRotation(heading);
  scanDirection = DirectionOf(targetingDirection, scanDirection.y);
  scanQuaternion = TowerLookRotation(scanDirection);
}

void UnitTower::Overlap(glm::vec3 center, float radius, uint32_t mask) {
  // A first room that a tower's range rarely fills (a few dozen creeps).
  if (overlap_.capacity() == 0) overlap_.reserve(kFirstOverlapRoom);
  Physics::OverlapSphere(center, radius, mask, overlap_);
  // Past half the room, double it: the next counts fit without the query
  // growing the list to their exact size one by one.
  if (overlap_.size() * 2 > overlap_.capacity())
    overlap_.reserve(std::max(overlap_.capacity(), overlap_.size()) * 2);
}

void UnitTower::LookForTarget(bool cone) {
  const glm::vec3 pos = transform().position();
  // Only what the priority compares is worked out per candidate: Nearest
  // needs no unit, the others no distance. The unit of the chosen one is
  // looked up after the choice.
  const bool byDistance = targetPriority == _TargetPriority::Nearest;
  const bool byHP = targetPriority == _TargetPriority::Weakest || targetPriority == _TargetPriority::Toughest;
  const bool byUnit = byHP || targetPriority == _TargetPriority::First;
  if (!byDistance && !byUnit) {
    // Random draws an index, so it needs the overlap's own (id) order.
    LookForTargetInOrder(cone);
    return;
  }
  // The hits come in no order and carry their ids, which break the ties as
  // the id order would (see ChooseTarget); each hit brings its position
  // and its collider's cached unit, so no candidate's collider or
  // transform is read.
  Physics::OverlapSphereHits(pos, effRange, maskTarget, hits);
  // The units' HP are scattered over the heap: their loads are started for
  // every hit at once rather than one candidate after another.
  if (byHP)
    for (const OverlapHit& h : hits)
      if (h.tag) __builtin_prefetch(&static_cast<const Unit*>(h.tag)->HPAttribute.HP);
  const ConeTest inCone(scanQuaternion, targetingFOV);
  // ChooseTarget's pass, run as the hits are read instead of over a list of
  // candidates built first (the list's writes and a second pass were a
  // tenth of a scan): the same compares in the same order, the bounds it
  // starts from, and a tie to the lower id once something is chosen, so it
  // chooses as ChooseTarget would over those candidates.
  const OverlapHit* best = nullptr;
  uint32_t bestId = 0;
  float bound = 0;
  const auto choose = [&](auto better) {
    for (const OverlapHit& h : hits) {
      if (cone && !inCone.Inside(h.position - pos)) continue;
      float value = 0;
      if (byDistance) {
        value = glm::distance(pos, h.position);
      } else {
        // Each priority reads the one figure it compares; a hit without
        // a unit is never the weakest, toughest or first.
        const Unit* unit = UnitOfHit(h);
        if (!unit) continue;
        value = byHP ? unit->GetCurrentHP() : unit->GetDistanceMovedCreep();
      }
      if (better(value) || (value == bound && best && h.id < bestId)) {
        bound = value;
        best = &h;
        bestId = h.id;
      }
    }
  };
  switch (targetPriority) {
    case _TargetPriority::Nearest:
      bound = INFINITY;
      choose([&](float d) { return d < bound; });
      break;
    case _TargetPriority::Weakest:
      bound = INFINITY;
      // A tie is only ever with a chosen HP, which is above 0.
      choose([&](float hp) { return hp > 0 && hp < bound; });
      break;
    default:  // Toughest and First: starting at 0 keeps a unit at 0 out
      choose([&](float v) { return v > bound; });
      break;
  }
  if (!best) return;
  Unit* unit = UnitOfHit(*best);
  if (unit && unit->GetCurrentHP() > 0 && !KillUponPotentialHit(unit)) target = unit;
}

void UnitTower::LookForTargetInOrder(bool cone) {
  const glm::vec3 pos = transform().position();
  Overlap(pos, effRange, maskTarget);
  if (candidates.capacity() < overlap_.capacity()) {
    candidates.reserve(overlap_.capacity());
    candidateCols.reserve(overlap_.capacity());
  }
  candidates.clear();
  candidateCols.clear();
  const ConeTest inCone(scanQuaternion, targetingFOV);
  for (Collider* c : overlap_) {
    if (cone && !inCone.Inside(c->transform().position() - pos)) continue;
    candidates.push_back(TargetCandidate{});
    candidateCols.push_back(c);
  }
  const int chosen = ChooseTarget(candidates, targetPriority);
  if (chosen < 0) return;
  Unit* unit = UnitOf(*candidateCols[static_cast<size_t>(chosen)]);
  if (unit && unit->GetCurrentHP() > 0 && !KillUponPotentialHit(unit)) target = unit;
}

void UnitTower::CheckKeptTarget(bool cone) {
  Unit* t = target.get();
  if (!t) return;
  const float dist = glm::distance(t->GetTargetT()->position(), transform().position());
  // Only a distance above the range drops the target: one standing exactly
  // on the edge is kept (though the turret fires only strictly inside).
  if (dist > effRange || t->GetCurrentHP() <= 0 || !t->object().activeInHierarchy() ||
      (cone && !CheckIfInFOV(t->transform(), scanQuaternion)))
    target = nullptr;
}

Routine UnitTower::ScanForTargetAllAround() {
  const uint32_t generation = scanGeneration_;
  while (targetingArea == _TargetingArea::AllAround && generation == scanGeneration_) {
    if (built && !stunned) {
      if (!target.get()) LookForTarget(false);
      else CheckKeptTarget(false);
    }
    co_await NextFrame();
  }
}

Routine UnitTower::ScanForTargetDirectional() {
  const uint32_t generation = scanGeneration_;
  FaceTargetingDirection();
  while (targetingArea == _TargetingArea::DirectionalCone && generation == scanGeneration_) {
    if (built && !stunned) {
      if (!target.get()) LookForTarget(true);
      else CheckKeptTarget(true);
    }
    co_await NextFrame();
  }
}

Routine UnitTower::ScanForTargetStraightLine() {
  const uint32_t generation = scanGeneration_;
  FaceTargetingDirection();
  const glm::vec3 scale = transform().localScale();
  const glm::vec3 start = transform().TransformPoint(glm::vec3(0, scale.y * 0.5f, 0));
  const float radius = (scale.x + scale.y + scale.z) * 0.5f / 3;
  // The scan direction of the last angle seen: the angle rarely changes,
  // and its cosine and sine are most of a step's own work.
  float seenDirection = NAN;
  glm::vec3 seenScan(0);
  for (;;) {
    if (targetingArea != _TargetingArea::StraightLine) {
      const auto& names = EnumNames<_TargetingArea>::names;
      const auto area = static_cast<size_t>(targetingArea);
      Log::Write(std::string("break  ") + (area < names.size() ? names[area] : "?"));
      co_return;
    }
    if (generation != scanGeneration_) co_return;
    if (built && !stunned) {
      if (!(targetingDirection == seenDirection)) {
        seenDirection = targetingDirection;
        seenScan = DirectionOf(targetingDirection, 0);
      }
      scanDirection = seenScan;
      target = nullptr;
      RaycastHit hit;
      if (Physics::SphereCast(start, radius, scanDirection, effRange, maskTarget, hit))
        if (Unit* unit = CachedUnitOf(*hit.collider))
          if (unit->GetCurrentHP() > 0 && !KillUponPotentialHit(unit)) target = unit;
    }
    co_await NextFrame();
  }
}

// ---- turret aiming ---------------------------------------------------------------------

void UnitTower::OnFrame() {
  if (animateTurret == _TurretAni::None || stunned) return;
  Object* turret = turretObject.get();
  Unit* t = target.get();
  if (!turret || !t) return;
  Transform& turretT = turret->transform();
  const glm::vec3 p = turretT.position();
  const glm::vec3 tp = t->GetTargetT()->position();
  const float step = turretRotateSpeed * Time::deltaTime();
  // The barrel's elevation grows with the distance up to turretMaxRange.
  const float reach = turretMaxRange > 0 ? std::min(1.0f, glm::distance(tp, p) / turretMaxRange) : 1.0f;
  const float elevation = reach * turretMaxAngle;

  const auto turn = [&](Transform& part, const glm::quat& wanted) {
    const glm::quat now = glm::slerp(part.rotation(), wanted, std::clamp(step, 0.0f, 1.0f));
    part.SetRotation(now);
    targetInLOS = RotationAngle(now, wanted) < aimTolerance;
  };

  glm::vec3 losFrom = p;
  if (animateTurret == _TurretAni::YAxis) {
    turn(turretT, TowerLookRotation(glm::vec3(tp.x, p.y, tp.z) - p));
  } else if (turretRotationModel == _RotationMode::FullTurret) {
    turn(turretT, TowerLookRotation(tp - p) * PitchUp(elevation));
  } else {
    const glm::quat flat = TowerLookRotation(glm::vec3(tp.x, p.y, tp.z) - p);
    turretT.SetRotation(glm::slerp(turretT.rotation(), flat, std::clamp(step, 0.0f, 1.0f)));
    if (Object* barrel = barrelObject.get()) {
      Transform& barrelT = barrel->transform();
      losFrom = barrelT.position();
      const float e = EulerFromQuat(TowerLookRotation(tp - losFrom)).x;
      turn(barrelT, turretT.rotation() * QuatFromEuler(glm::vec3(e - elevation, 0, 0)));
    } else {
      targetInLOS = RotationAngle(turretT.rotation(), flat) < aimTolerance;
    }
  }

  if (targetInLOS && losMode == _LOSMode::Realistic) {
    const glm::vec3 toward = tp - losFrom;
    RaycastHit hit;
    if (Physics::Raycast(losFrom, toward, glm::length(toward), ~0u, hit) && &hit.transform() != &t->transform())
      targetInLOS = false;
  }
}

}  // namespace rd
