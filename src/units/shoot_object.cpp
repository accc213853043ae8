#include "units/shoot_object.h"

#include "platform/core/field.h"

namespace rd {

RD_REGISTER_COMPONENT(ShootObject)

void ShootObject::Describe(Fields<ShootObject>& f) { f.Add("type", &ShootObject::type); }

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
