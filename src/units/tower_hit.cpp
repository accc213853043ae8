#include "units/tower_hit.h"

#include <algorithm>

#include "level/services/damage_table.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "units/tower_level_hooks.h"
#include "units/tower_perk_lookup.h"
#include "units/unit_tower.h"

namespace rd {

namespace {

bool DmgBeforeHit() { return TowerLevelHooks::Current().CalculateDmgBeforeHit(); }

// The draw is taken even when the chance is 0, so that the hits after it
// see the same stream whatever the tower's critical figures; a chance of 0
// never succeeds, not even on a draw of exactly 0.
bool RollCritical(float chance) {
  const float roll = Random::Value();
  return chance > 0 && roll <= chance;
}

}  // namespace

// ---- criticals -----------------------------------------------------------------

float UnitTower::GetCriticalChance(const Unit* unit) const {
  if (unit && unit->immuneToCrit) return 0;
  return GetCriticalChance();
}

float UnitTower::GetCriticalChance() const {
  return TowerPerkLookup::Current().AllTowerCriticalChance() + crit.chance + crit.perkChance;
}

// perkDmgMod starts at 1, so a record's own modifier is what a critical adds
// on top of the plain hit.
float UnitTower::GetCriticalModifier() const {
  return crit.dmgModifier + TowerPerkLookup::Current().AllTowerCriticalDmgModifier() + crit.perkDmgMod;
}

float UnitTower::GetCriticalBonus() const {
  return crit.dmgBonus + TowerPerkLookup::Current().AllTowerCriticalDmgValue() + crit.perkDmgVal;
}

// ---- one hit -------------------------------------------------------------------

// Draws, in this order: instant kill, shield break, critical, damage,
// shield piercing, then the stun. A replay depends on the order, not only on
// the figures.
void UnitTower::ApplyEffect(Unit* unit, bool effect, int div, float distModifier) {
  if (!unit || !unit->object().activeInHierarchy()) return;
  if (creepDeathAni >= 0) unit->SetDeathAnimation(creepDeathAni);

  if (instantKill.IsOn() && !instantKillOnCD &&
      instantKill.IsApplicable(unit->GetCurrentHP(), unit->GetFullHP())) {
    unit->Kill();
    StartInstantKillCD();
    return;
  }

  if (unit->GetCurrentShield() > 0 && Random::Value() < shieldBreaker) unit->BreakShield();

  if (damageMin > 0) {
    const bool critical = RollCritical(GetCriticalChance(unit));
    const TowerPerkLookup& perks = TowerPerkLookup::Current();
    const float M = attBuffMod + perks.AllTowerAttackBuffModifier();
    const float V = attBuffVal + perks.AllTowerAttackBuffValue();
    float dmg = Random::Range(damageMin * M + V, damageMax * M + V);
    float bonus = 0;
    if (critical) {
      dmg *= GetCriticalModifier();
      bonus = GetCriticalBonus();
    }
    // A beam's tick deals its share of the whole hit, bonus included.
    if (div >= 1) {
      dmg /= static_cast<float>(div);
      bonus /= static_cast<float>(div);
    }
    dmg = (dmg + bonus) * distModifier;
    const float p = Random::Value();
    if (damageShieldOnly)
      unit->ApplyShieldDamage(dmg, damageType);
    else
      unit->ApplyDamage(dmg, damageType, p > shieldPiercing);
  }

  // The unit gets copies: its slow list and running dot are its own, and
  // nothing it does with them may reach this tower's records.
  if (unit->GetCurrentHP() > 0 && effect) {
    if (stun.IsApplicable()) unit->ApplyStun(stun.duration);
    if (slow.duration * slow.slowFactor > 0) unit->ApplySlow(slow.Clone());
    if (dot.GetTotalDamage() > 0) unit->ApplyDot(Dot(dot), damageType);
  }
}

// The area routines' hit: an outright kill is always allowed (the cooldown
// belongs to shots), and the all-tower attack perks are not added.
void UnitTower::ApplyEffect(Unit* unit, float distModifier) {
  if (!unit) return;
  if (creepDeathAni >= 0) unit->SetDeathAnimation(creepDeathAni);

  if (instantKill.IsOn() && instantKill.IsApplicable(unit->GetCurrentHP(), unit->GetFullHP())) {
    unit->Kill();
    return;
  }

  if (unit->GetCurrentShield() > 0 && Random::Value() < shieldBreaker) unit->BreakShield();

  if (damageMin > 0) {
    const bool critical = RollCritical(GetCriticalChance(unit));
    float dmg = Random::Range(damageMin * attBuffMod + attBuffVal, damageMax * attBuffMod + attBuffVal);
    if (critical) dmg = dmg * GetCriticalModifier() + GetCriticalBonus();
    dmg *= distModifier;
    const float p = Random::Value();
    if (damageShieldOnly)
      unit->ApplyShieldDamage(dmg, damageType);
    else
      unit->ApplyDamage(dmg, damageType, p > shieldPiercing);
  }

  if (unit->GetCurrentHP() > 0) {
    if (stun.IsApplicable()) unit->ApplyStun(stun.duration);
    if (slow.duration * slow.slowFactor > 0) unit->ApplySlow(slow.Clone());
    if (dot.GetTotalDamage() > 0) unit->ApplyDot(Dot(dot), damageType);
  }
}

// Draws, in this order: instant kill, damage, critical, shield break, stun.
// The figures bypass the unit's damage path on arrival (Unit::
// ApplyWorkedOutDamage), so the reductions are folded in here; the global
// damage factors are not.
bool UnitTower::GenAttackInfo(Unit* unit, AttackInfo& out) {
  if (!unit) return false;
  AttackInfo info;
  info.damageType = damageType;
  const float HP = unit->GetCurrentHP();
  const float fullHP = unit->GetFullHP();
  const float shield = unit->GetCurrentShield();

  if (instantKill.IsOn() && !instantKillOnCD && instantKill.IsApplicable(HP, fullHP)) {
    info.instantKill = true;
    // More than the unit can have, so that every other tower sees it doomed.
    info.dmgHP = fullHP + 10;
    out = info;
    return true;
  }

  const TowerPerkLookup& perks = TowerPerkLookup::Current();
  const float M = attBuffMod + perks.AllTowerAttackBuffModifier();
  const float V = attBuffVal + perks.AllTowerAttackBuffValue();
  const float raw = Random::Range(damageMin * M + V, damageMax * M + V);
  const bool critical = RollCritical(GetCriticalChance(unit));
  const float c = critical ? GetCriticalModifier() : 1;
  const float b = critical ? GetCriticalBonus() : 0;
  const float table = DamageTable::GetModifier(unit->armorType, damageType);

  if (damageShieldOnly) {
    info.dmgShield = b + c * raw * table;
  } else {
    const float kept = std::clamp(1 + unit->dmgReducMod, 0.0f, 1.0f);
    const float d = b + c * std::max(0.0f, raw * table * kept + unit->dmgReducVal);
    if (d > shield) {
      info.dmgShield = shield;
      info.dmgHP = d - shield;
    } else {
      info.dmgShield = d;
    }
  }

  info.breakShield = shield > 0 && Random::Value() < shieldBreaker;
  if (stun.IsApplicable()) info.stun = &stun;
  if (slow.duration * slow.slowFactor > 0) info.slow = &slow;
  if (dot.GetTotalDamage() > 0) info.dot = &dot;
  out = info;
  return true;
}

bool UnitTower::KillUponPotentialHit(const Unit* tgt) const {
  return tgt && DmgBeforeHit() && tgt->PotentialKilled();
}

// ---- a landing shot --------------------------------------------------------------

void UnitTower::HitTarget(glm::vec3 pos, Unit* tgt, bool effect, int div) {
  const bool beforeHit = DmgBeforeHit();
  if (aoeRadius <= 0) {
    if (!tgt || !tgt->object().activeInHierarchy()) return;
    // With the worked-out hit the damage came with the shot.
    if (!beforeHit) ApplyEffect(tgt, effect, div, 1);
    GainExperience();
    return;
  }

  Physics::OverlapSphere(pos, aoeRadius, maskTarget, splash_);
  // A hit may kill and so spawn (split creeps) or unspawn; the colliders
  // stay alive meanwhile (the pool never destroys during play), and each
  // unit's own check skips the ones gone inactive.
  const bool found = !splash_.empty();
  for (Collider* col : splash_) {
    Unit* unit = col->object().GetComponent<Unit>();
    if (!unit) continue;
    if (beforeHit && unit == tgt) continue;  // it got the worked-out hit
    ApplyEffect(unit, effect, div, 1);
  }
  if (found) GainExperience();
}

// ---- experience and the instant-kill cooldown --------------------------------------

void UnitTower::GainExperience() {
  if (!gainExp || IsLevelCapped()) return;
  experience += 1;
  const std::vector<int> cost = GetCost();
  if (cost.empty() || experience < cost[0]) return;
  experience -= cost[0];
  // A refusal (still building, say) only means the points wait for the next.
  (void)Upgrade(0);
}

// Restarted rather than stacked: the cooldown counts from the latest kill,
// and an earlier one ending cannot clear the flag early.
void UnitTower::StartInstantKillCD() {
  if (instantKillCDH_.valid()) {
    Engine* engine = Engine::CurrentOrNull();
    if (engine && engine->routines().IsRunning(instantKillCDH_)) StopRoutine(instantKillCDH_);
  }
  instantKillCDH_ = RoutineHandle();
  if (!object().activeInHierarchy()) return;
  instantKillCDH_ = StartRoutine(InstantKillCD(), "TowerInstantKillCD");
}

Routine UnitTower::InstantKillCD() {
  instantKillOnCD = true;
  co_await WaitSeconds(instantKillCD);
  instantKillOnCD = false;
}

}  // namespace rd
