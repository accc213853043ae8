#include "units/shoot_object.h"

#include <optional>

#include "platform/content/asset_fields.h"
#include "platform/core/field.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/trail_renderer.h"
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

void ShootObject::Shoot(Unit*, UnitTower*, Object*) {}
void ShootObject::Shoot(Unit*, UnitCreepAttack*, Object*) {}
void ShootObject::Shoot(glm::vec3, UnitCreepAttack*, Object*) {}
void ShootObject::Shoot(Unit*) {}
void ShootObject::Shoot(float, int) {}
void ShootObject::SetAttackInfo(const AttackInfo& info) {
  attInfo = info;
  hasAttackInfo = true;
}
void ShootObject::Hit() {}
void ShootObject::ApplyEffect(const AttackInfo&) {}
void ShootObject::Unspawn() {}
void ShootObject::OnCreate() {}
void ShootObject::OnActivate() {}
void ShootObject::OnTriggerEnter(Collider&) {}
Routine ShootObject::ProjectileRoutine() { co_return; }
Routine ShootObject::MissileRoutine() { co_return; }
Routine ShootObject::MissileBoost() { co_return; }
Routine ShootObject::BeamRoutine() { co_return; }
Routine ShootObject::BeamRoutineDamage(float) { co_return; }
Routine ShootObject::FPSRoutine() { co_return; }
Routine ShootObject::SelfDestruct() { co_return; }
Routine ShootObject::EffectRoutine() { co_return; }
Routine ShootObject::UnspawnRoutine() { co_return; }
void ShootObject::LeaveTarget() {}

}  // namespace rd
