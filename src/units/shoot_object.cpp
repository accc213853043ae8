#include "units/shoot_object.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "level/services/audio_manager.h"
#include "level/services/layer_manager.h"
#include "level/services/object_pool_manager.h"
#include "platform/content/asset_fields.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/trail_renderer.h"
#include "units/tower_level_hooks.h"
#include "units/unit.h"
#include "units/unit_tower.h"

namespace rd {

namespace {

// How a worked-out hit reads and writes. Its effect records point into the
// firing tower's records, which no file can name: dumps show the records the
// hit would apply (so the state hash sees them), and a file may give the
// figures but must leave the records null.
struct AttackInfoFields {
  int damageType = 0;
  float dmgHP = 0;
  float dmgShield = 0;
  bool critical = false;
  bool instantKill = false;
  bool breakShield = false;
  std::optional<Stun> stun;
  std::optional<Slow> slow;
  std::optional<Dot> dot;

  static void Describe(Fields<AttackInfoFields>& f) {
    f.Named("AttackInfo");
    f.Add("damageType", &AttackInfoFields::damageType);
    f.Add("dmgHP", &AttackInfoFields::dmgHP);
    f.Add("dmgShield", &AttackInfoFields::dmgShield);
    f.Add("critical", &AttackInfoFields::critical);
    f.Add("instantKill", &AttackInfoFields::instantKill);
    f.Add("breakShield", &AttackInfoFields::breakShield);
    constexpr const char* kTowerOnly = "null (the effect records of a worked-out hit are its tower's)";
    f.Add("stun", &AttackInfoFields::stun).Check([](const std::optional<Stun>& s) { return !s; }, kTowerOnly);
    f.Add("slow", &AttackInfoFields::slow).Check([](const std::optional<Slow>& s) { return !s; }, kTowerOnly);
    f.Add("dot", &AttackInfoFields::dot).Check([](const std::optional<Dot>& d) { return !d; }, kTowerOnly);
  }
};

bool DmgBeforeHit() { return TowerLevelHooks::Current().CalculateDmgBeforeHit(); }

float FrameTime() { return Time::deltaTime(); }

// Within this distance of its aim a projectile or missile has arrived.
constexpr float kHitDistance = 0.25f;
// A continuous beam deals one share of a hit per tick. A double: the float
// 0.1 is a shade above 6 steps of 1/60 s and would put every tick a step late.
constexpr double kBeamTick = 0.1;
// A manual shot that has touched nothing destroys itself after this long.
constexpr float kManualShotLife = 2;

Object* SpawnAt(const Ref<Object>& prefab, glm::vec3 pos, glm::quat rot) {
  const Object* p = prefab.get();
  return p ? ObjectPoolManager::Spawn(p, pos, rot) : nullptr;
}

// The shorter way from one angle to another, in degrees, by t in [0, 1].
float LerpAngle(float from, float to, float t) {
  float delta = std::fmod(to - from, 360.0f);
  if (delta < 0) delta += 360;
  if (delta > 180) delta -= 360;
  return from + delta * t;
}

// Linear blend of two rotations along the shorter way, normalised.
glm::quat LerpRotation(glm::quat a, glm::quat b, float t) {
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(a * (1 - t) + b * t);
}

glm::quat Facing(glm::vec3 from, glm::vec3 to, glm::quat otherwise) {
  const glm::vec3 dir = to - from;
  if (glm::dot(dir, dir) < 1e-12f) return otherwise;
  return glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0, 1, 0));
}

// How far along its flight a shot is: 0 at launch, 1 on arrival.
float Progress(float d, float total) { return total > 0 ? std::clamp(1 - d / total, 0.0f, 1.0f) : 1.0f; }

template <typename R>
std::optional<R> Pointed(const R* r) {
  return r ? std::optional<R>(*r) : std::nullopt;
}

}  // namespace

template <>
struct FieldTraits<AttackInfo> {
  static bool Read(const Value& v, AttackInfo& out, ReadContext& ctx) {
    AttackInfoFields in;
    if (!FieldTraits<AttackInfoFields>::Read(v, in, ctx)) return false;
    out = AttackInfo{};
    out.damageType = in.damageType;
    out.dmgHP = in.dmgHP;
    out.dmgShield = in.dmgShield;
    out.critical = in.critical;
    out.instantKill = in.instantKill;
    out.breakShield = in.breakShield;
    return true;
  }
  static Value Write(const AttackInfo& a, const WriteContext& ctx) {
    AttackInfoFields w{a.damageType,     a.dmgHP,          a.dmgShield,     a.critical, a.instantKill,
                       a.breakShield,    Pointed(a.stun), Pointed(a.slow), Pointed(a.dot)};
    return FieldTraits<AttackInfoFields>::Write(w, ctx);
  }
  static void Copy(AttackInfo& dst, const AttackInfo& src, CopyContext&) { dst = src; }
};

RD_REGISTER_COMPONENT(ShootObject)

// srcCreep is left out: creep attacks have no component of their own yet, so
// there is nothing a file or a dump could name.
void ShootObject::Describe(Fields<ShootObject>& f) {
  f.Add("attInfo", &ShootObject::attInfo);
  f.Add("hasAttackInfo", &ShootObject::hasAttackInfo);
  f.Add("type", &ShootObject::type);
  f.Add("target", &ShootObject::target);
  f.Add("targetPos", &ShootObject::targetPos);
  f.Add("srcTower", &ShootObject::srcTower);
  f.Add("shootPoint", &ShootObject::shootPoint);
  f.Add("hit", &ShootObject::hit);
  f.Add("lineRenderer", &ShootObject::lineRenderer);
  f.Add("beamLength", &ShootObject::beamLength);
  f.Add("duration", &ShootObject::duration);
  f.Add("continousDamage", &ShootObject::continousDamage);
  f.Add("trail", &ShootObject::trail);
  f.Add("trailDuration", &ShootObject::trailDuration);
  f.Add("hitAudio", &ShootObject::hitAudio);
  f.Add("shootEffect", &ShootObject::shootEffect);
  f.Add("hitEffect", &ShootObject::hitEffect);
  f.Add("sizeThForHitEffectX", &ShootObject::sizeThForHitEffectX);
  f.Add("hitEffectX", &ShootObject::hitEffectX);
  f.Add("pType", &ShootObject::pType);
  f.Add("pSystem", &ShootObject::pSystem);
  f.Add("looping", &ShootObject::looping);
  f.Add("particleDuration", &ShootObject::particleDuration);
  f.Add("FPSMode", &ShootObject::FPSMode);
  f.Add("damage", &ShootObject::damage);
  f.Add("dmgType", &ShootObject::dmgType);
  f.Add("speed", &ShootObject::speed);
  f.Add("maxShootRange", &ShootObject::maxShootRange);
  f.Add("maxShootAngle", &ShootObject::maxShootAngle);
  f.Add("missileInitialBoost", &ShootObject::missileInitialBoost);
  f.Add("missileSpeedModifier", &ShootObject::missileSpeedModifier);
  f.Add("unspawning", &ShootObject::unspawning_);
}

// ---- creation ------------------------------------------------------------------

void ShootObject::OnCreate() {
  if (!trail) trail = object().GetComponentInChildren<TrailRenderer>(true);
  if (TrailRenderer* t = trail.get()) trailDuration = t->time;
  if (type == _ShootObjectType::Beam && !lineRenderer)
    lineRenderer = object().GetComponentInChildren<LineRenderer>(true);
  if (type == _ShootObjectType::Effect && pType == 1) {
    if (!pSystem) pSystem = object().GetComponentInChildren<ParticleEmitter>(true);
    if (const ParticleEmitter* p = pSystem.get()) {
      particleDuration = p->duration + p->startLifetime;
      looping = p->loop;
    }
  }
  // The effects come from the pool, so that the first hit in play does not
  // build one.
  for (const Ref<Object>* fx : {&shootEffect, &hitEffect, &hitEffectX})
    if (const Object* p = fx->get()) ObjectPoolManager::New(p, 1);
}

void ShootObject::OnActivate() {
  unspawning_ = false;
  if (type != _ShootObjectType::Effect) return;
  if (pType == 1 && pSystem) {
    StartRoutine(EffectRoutine(), "ShotEffect");
  } else {
    Log::Write(std::to_string(pType) + "  error");
  }
}

Routine ShootObject::EffectRoutine() {
  co_await NextFrame();
  transform().SetRotation(QuatFromEuler(glm::vec3(-90, 0, 0)));
  if (looping) {
    if (ParticleEmitter* p = pSystem.get()) p->loop = true;
    co_return;
  }
  co_await WaitSeconds(particleDuration);
  Unspawn();
}

// ---- firing --------------------------------------------------------------------

// A new firing: nothing of the previous flight stays, neither its routines
// (a pending return to the pool included), nor its place on its old target's
// incoming list, nor its worked-out hit.
void ShootObject::BeginFiring() {
  StopAllRoutines();
  LeaveTarget();
  attInfo = AttackInfo{};
  hasAttackInfo = false;
  unspawning_ = false;
  target = nullptr;
  srcTower = nullptr;
  srcCreep = nullptr;
  shootPoint = nullptr;
}

void ShootObject::StartFlight() {
  hit = false;
  switch (type) {
    case _ShootObjectType::Projectile:
      StartRoutine(ProjectileRoutine(), "ShotProjectile");
      break;
    case _ShootObjectType::Missile:
      StartRoutine(MissileRoutine(), "ShotMissile");
      break;
    case _ShootObjectType::Beam:
      StartRoutine(BeamRoutine(), "ShotBeam");
      break;
    case _ShootObjectType::Effect:
    case _ShootObjectType::FPS:
      break;
  }
}

void ShootObject::Shoot(Unit* tgt, UnitTower* src, Object* sp) {
  BeginFiring();
  target = tgt;
  srcTower = src;
  shootPoint = sp;
  StartFlight();
}

void ShootObject::Shoot(Unit* tgt, UnitCreepAttack* src, Object* sp) {
  BeginFiring();
  target = tgt;
  srcCreep = src;
  shootPoint = sp;
  StartFlight();
}

void ShootObject::Shoot(glm::vec3 tgtPos, UnitCreepAttack* src, Object* sp) {
  BeginFiring();
  targetPos = tgtPos;
  srcCreep = src;
  shootPoint = sp;
  StartFlight();
}

void ShootObject::Shoot(Unit* tgt) {
  BeginFiring();
  target = tgt;
  StartFlight();
}

void ShootObject::Shoot(float dmg, int dType) {
  BeginFiring();
  damage = dmg;
  dmgType = dType;
  hit = false;
  StartRoutine(FPSRoutine(), "ShotManual");
  StartRoutine(SelfDestruct(), "ShotSelfDestruct");
}

// The shot goes on its target's incoming list here, so that the target's
// doom counts this flight's worked-out damage (listing it again is
// harmless). A shot fired from point-blank range has landed before its
// record arrives; it applies the record at once instead of carrying it, or
// the hit would be lost and the record would count on its target for ever.
void ShootObject::SetAttackInfo(const AttackInfo& info) {
  if (unspawning_) {
    if (DmgBeforeHit()) ApplyEffect(info);
    return;
  }
  attInfo = info;
  hasAttackInfo = true;
  if (Unit* tgt = target.get()) tgt->AddIncShootObject(this);
}

// Every entry goes: a firing routine that listed the shot itself as well
// must not leave a second one counting.
void ShootObject::LeaveTarget() {
  Unit* tgt = target.get();
  if (!tgt) return;
  auto listed = [&] {
    return std::any_of(tgt->incShootObj.begin(), tgt->incShootObj.end(),
                       [this](const Ref<ShootObject>& r) { return r.get() == this; });
  };
  while (listed()) tgt->RemoveIncShootObject(this);
}

// ---- flight --------------------------------------------------------------------

float ShootObject::CloseIn() {
  if (Unit* u = target.get(); u && u->object().activeInHierarchy()) targetPos = u->GetTargetT()->position();
  const float d = glm::distance(transform().position(), targetPos);
  if (d < kHitDistance) Hit();
  return d;
}

// Pitched up at launch by up to maxShootAngle (at maxShootRange and beyond),
// levelling out towards the facing as the distance closes.
Routine ShootObject::ProjectileRoutine() {
  Unit* tgt = target.get();
  if (!tgt) {
    Unspawn();
    co_return;
  }
  Transform& t = transform();
  targetPos = tgt->GetTargetT()->position();
  t.LookAt(targetPos);
  const float d0 = glm::distance(t.position(), targetPos);
  // Negative pitch is upwards.
  const float pitch = std::clamp(-(std::min(1.0f, d0 / maxShootRange) * maxShootAngle), -42.0f, 42.0f);
  t.Rotate(glm::vec3(pitch, 0, 0));
  const glm::vec3 startPos = t.position();
  const float startPitch = t.eulerAngles().x;
  SpawnAt(shootEffect, startPos, t.rotation());

  while (!hit) {
    const float d = CloseIn();
    if (hit) co_return;
    const float total = glm::distance(startPos, targetPos);
    t.SetRotation(Facing(t.position(), targetPos, t.rotation()));
    glm::vec3 e = t.eulerAngles();
    e.x = LerpAngle(startPitch, e.x, Progress(d, total));
    t.SetEulerAngles(e);
    t.Translate(t.forward() * std::min(speed * FrameTime(), d));
    co_await NextFrame();
  }
}

// Launched at a random upward, sideways and rolled angle off the facing,
// turning onto the target as it closes in.
Routine ShootObject::MissileRoutine() {
  Unit* tgt = target.get();
  if (!tgt) {
    Unspawn();
    co_return;
  }
  Transform& t = transform();
  targetPos = tgt->GetTargetT()->position();
  if (missileInitialBoost) StartRoutine(MissileBoost(), "ShotMissileBoost");
  const float a = Random::Range(-maxShootAngle, -5.0f);
  const float b = Random::Range(-30.0f, 30.0f);
  const float c = Random::Range(-10.0f, 10.0f);
  t.LookAt(targetPos);
  const float d0 = glm::distance(t.position(), targetPos);
  t.Rotate(glm::vec3(std::clamp(a - std::min(1.0f, d0 / maxShootRange) * maxShootAngle, -40.0f, 40.0f), b, c));
  glm::vec3 startPos = t.position();
  glm::quat startRot = t.rotation();
  SpawnAt(shootEffect, startPos, startRot);

  while (!hit) {
    const float d = CloseIn();
    if (hit) co_return;
    // The turn eases from the launch heading as the missile closes in. A
    // target now farther from the missile than from the launch point (a
    // creep warped back to its spawn) would hold the ease at 0, and the
    // missile would keep its launch heading away from it for ever, never
    // landing nor returning to the pool: it launches again from here,
    // facing the target.
    if (glm::distance(startPos, targetPos) < d) {
      startPos = t.position();
      startRot = Facing(startPos, targetPos, startRot);
    }
    const float total = glm::distance(startPos, targetPos);
    t.SetRotation(LerpRotation(startRot, Facing(t.position(), targetPos, startRot), Progress(d, total)));
    t.Translate(t.forward() * std::min(speed * FrameTime() * missileSpeedModifier, d));
    co_await NextFrame();
  }
}

// From three times the speed down to the plain speed over a quarter second.
Routine ShootObject::MissileBoost() {
  duration = 0;
  while (duration < 1) {
    missileSpeedModifier = 3 + (1 - 3) * duration;
    duration += 4 * FrameTime();
    co_await NextFrame();
  }
  missileSpeedModifier = 1;
}

// Drawn for half its source's cooldown at most (and at most `duration`).
Routine ShootObject::BeamRoutine() {
  float T = 0.1f;
  if (UnitTower* tower = srcTower.get()) {
    T = std::min(tower->GetCooldown() * 0.5f, duration);
  }
  // A creep source would cap the beam by its attack's cooldown; creep
  // attacks do not exist yet, so it lasts as long as a sourceless beam.
  if (T <= 0) T = FrameTime() * 0.5f;

  Unit* tgt = target.get();
  if (!tgt) {
    Unspawn();
    co_return;
  }
  targetPos = tgt->GetTargetT()->position();
  Transform& t = transform();
  const bool beforeHit = DmgBeforeHit();
  RoutineHandle ticks;
  if (!beforeHit && continousDamage) ticks = StartRoutine(BeamRoutineDamage(T), "ShotBeamDamage");
  const Ref<Object> fx = SpawnAt(shootEffect, t.position(), glm::quat(1, 0, 0, 0));

  while (T > 0) {
    Unit* u = target.get();
    if (u && u->object().activeInHierarchy()) targetPos = u->GetTargetT()->position();
    if (const Object* sp = shootPoint.get()) t.SetPosition(sp->transform().position());
    if (Object* e = fx.get()) e->transform().SetPosition(t.position());
    T -= FrameTime();
    if (LineRenderer* line = lineRenderer.get()) {
      const glm::vec3 from = t.position();
      glm::vec3 to = targetPos;
      const float len = glm::distance(from, to);
      if (len > beamLength) to = from + (to - from) * (beamLength / len);
      line->SetPositionCount(2);
      line->SetPosition(0, from);
      line->SetPosition(1, to);
    }
    if (!u || u->IsDead()) {
      // The ticks end with the beam; a single-hit beam still lands below.
      if (ticks.valid()) StopRoutine(ticks);
      Unspawn();
      break;
    }
    co_await NextFrame();
  }
  if (beforeHit || !continousDamage) Hit();
}

// n ticks 0.1 s apart, each one n-th of a hit; the effects and the hit's
// sound and visual come with the last.
Routine ShootObject::BeamRoutineDamage(float T) {
  // A hair of slack, so that a 0.7 s beam (0.69999999 as a float) ticks 7
  // times and not 6.
  const int n = std::max(1, static_cast<int>(std::floor(T / kBeamTick + 1e-4)));
  for (int i = 1; i <= n; ++i) {
    Unit* tgt = target.get();
    const glm::vec3 pos = transform().position();
    if (i < n) {
      if (UnitTower* tower = srcTower.get()) tower->HitTarget(pos, tgt, false, n);
      co_await WaitSeconds(kBeamTick);
      continue;
    }
    if (hitAudio) AudioManager::PlaySound(hitAudio, pos);
    SpawnAt(HitEffectFor(tgt), tgt ? tgt->transform().position() : pos, glm::quat(1, 0, 0, 0));
    if (UnitTower* tower = srcTower.get()) tower->HitTarget(pos, tgt, true, n);
    Unspawn();
  }
}

Routine ShootObject::FPSRoutine() {
  Transform& t = transform();
  while (!hit) {
    t.Translate(t.forward() * (speed * FrameTime()));
    co_await NextFrame();
  }
}

Routine ShootObject::SelfDestruct() {
  co_await WaitSeconds(kManualShotLife);
  if (!hit) Hit();
}

// ---- landing -------------------------------------------------------------------

const Ref<Object>& ShootObject::HitEffectFor(const Unit* tgt) const {
  return tgt && tgt->size >= sizeThForHitEffectX ? hitEffectX : hitEffect;
}

void ShootObject::Hit() {
  // A shot resolves once per firing; a beam whose target died has started
  // its return to the pool but not yet landed.
  if (hit && unspawning_) return;
  hit = true;
  const glm::vec3 pos = transform().position();
  if (hitAudio) AudioManager::PlaySound(hitAudio, pos);
  Unit* tgt = target.get();
  // A target gone back to its pool stands wherever the pool left it; the
  // shot landed where it was last seen, which is here.
  const bool inPlay = tgt && tgt->object().activeInHierarchy();
  SpawnAt(HitEffectFor(tgt), inPlay ? tgt->GetTargetT()->position() : pos, glm::quat(1, 0, 0, 0));

  if (DmgBeforeHit()) {
    LeaveTarget();
    // The effect records point into the firing tower's; without the tower
    // there is nothing to apply.
    if (hasAttackInfo && srcTower) ApplyEffect(attInfo);
  }
  if (UnitTower* tower = srcTower.get()) {
    tower->HitTarget(pos, tgt);
    srcTower = nullptr;
  } else if (srcCreep) {
    // Creep attacks take their hit back here once they exist.
    srcCreep = nullptr;
  }
  Unspawn();
}

// The amounts were split between shield and HP at launch; the unit applies
// copies of the effect records, never the tower's own.
void ShootObject::ApplyEffect(const AttackInfo& info) {
  Unit* tgt = target.get();
  if (!tgt) return;
  if (info.instantKill) {
    tgt->Kill();
    if (UnitTower* tower = srcTower.get()) tower->StartInstantKillCD();
    return;
  }
  tgt->ApplyWorkedOutDamage(info.dmgShield, info.dmgHP);
  if (info.breakShield) tgt->BreakShield();
  if (info.stun) tgt->ApplyStun(info.stun->duration);
  if (info.slow) tgt->ApplySlow(Slow(*info.slow));
  if (info.dot) tgt->ApplyDot(Dot(*info.dot), info.damageType);
}

void ShootObject::Unspawn() {
  if (unspawning_) return;
  unspawning_ = true;
  LeaveTarget();
  if (!object().activeInHierarchy()) {
    ObjectPoolManager::Unspawn(&object());
    return;
  }
  StartRoutine(UnspawnRoutine(), "ShotUnspawn");
}

// The trail fades before the shot goes back; without one it goes at once.
Routine ShootObject::UnspawnRoutine() {
  if (trailDuration > 0) co_await WaitSeconds(trailDuration);
  ObjectPoolManager::Unspawn(&object());
}

// ---- contacts ------------------------------------------------------------------

void ShootObject::OnTriggerEnter(Collider& other) {
  if (hit) return;
  const int layer = other.object().layer();
  const bool terrain = layer == LayerManager::LayerTerrain();
  if (FPSMode) {
    if (layer == LayerManager::LayerCreep() || layer == LayerManager::LayerCreepF()) {
      Unit* unit = other.object().GetComponent<Unit>();
      if (!unit) return;
      unit->ApplyDamage(damage, dmgType);
      Hit();
    } else if (terrain || layer == LayerManager::LayerPlatform()) {
      Hit();
    }
    return;
  }
  if (!terrain) return;
  // Short of its target: seen and heard, but it hurts nobody.
  hit = true;
  const glm::vec3 pos = transform().position();
  if (hitAudio) AudioManager::PlaySound(hitAudio, pos);
  SpawnAt(hitEffect, pos, glm::quat(1, 0, 0, 0));
  Unspawn();
}

}  // namespace rd
