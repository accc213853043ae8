#include "units/tower_hit.h"

namespace rd {

void UnitTower::HitTarget(glm::vec3, Unit*, bool, int) {}
void UnitTower::ApplyEffect(Unit*, bool, int, float) {}
void UnitTower::ApplyEffect(Unit*, float) {}
bool UnitTower::GenAttackInfo(Unit*, AttackInfo&) { return false; }
float UnitTower::GetCriticalChance(const Unit*) const { return 0; }
float UnitTower::GetCriticalChance() const { return 0; }
float UnitTower::GetCriticalModifier() const { return 0; }
float UnitTower::GetCriticalBonus() const { return 0; }
bool UnitTower::KillUponPotentialHit(const Unit*) const { return false; }
void UnitTower::GainExperience() {}
void UnitTower::StartInstantKillCD() {}
Routine UnitTower::InstantKillCD() { co_return; }

}  // namespace rd
