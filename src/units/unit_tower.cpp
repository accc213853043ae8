#include "units/unit_tower.h"

#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "units/tower_level_hooks.h"
#include "units/tower_perk_events.h"

namespace rd {

RD_REGISTER_COMPONENT(UnitTower)

RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onTowerSelectedE);
RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onBuildStartedE);
RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onBuildCompleteE);
RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onDestroyE);
RD_STATIC_EVENT(Event<std::string>, UnitTower::onDragNDropE);
RD_STATIC_EVENT(Event<const GainResourcePos&>, UnitTower::onGainResourceE);

void UnitTower::Describe(Fields<UnitTower>& f) {
  f.Inherit<Unit>();
  f.Add("type", &UnitTower::type);
  f.Add("targetingArea", &UnitTower::targetingArea);
  f.Add("targetingDirection", &UnitTower::targetingDirection);
  f.Add("range", &UnitTower::range);
}

void UnitTower::OnCreate() {
  SetSubClassInt(this);
  Unit::OnCreate();
}
void UnitTower::OnFirstFrame() { Unit::OnFirstFrame(); }
void UnitTower::OnActivate() {}

void UnitTower::InitStat() {}
void UnitTower::InitPerkParameters() {}
void UnitTower::UpgradeStat(int) {}
void UnitTower::UpdateTowerValue() {}
void UnitTower::UpdateShootPointNBarrelObj(Object*) {}
void UnitTower::UpdateTowerUpgradeStat(int) {}
void UnitTower::Buff(const BuffStat&) {}
void UnitTower::UnBuff(int) {}
void UnitTower::ReBuffAll() {}
void UnitTower::UnBuffAll() {}
void UnitTower::AbilityBuffVal(const BuffStat&, float) {}
void UnitTower::AbilityBuffMod(const BuffStat&, float) {}
void UnitTower::UpdateAbilityBuff() {}
void UnitTower::OnPerkBuffTowerHP(const TowerPerkChange&) {}
void UnitTower::OnPerkBuffTowerAtt(const TowerPerkChange&) {}
void UnitTower::OnPerkBuffTowerDef(const TowerPerkChange&) {}
void UnitTower::OnPerkBuffTowerRange(const TowerPerkChange&) {}
void UnitTower::OnPerkBuffTowerCrit(const TowerPerkChange&) {}
void UnitTower::OnPerkBuffTowerCritChance(const TowerPerkChange&) {}
void UnitTower::OnPerkBuffTowerCritDamage(const TowerPerkChange&) {}
void UnitTower::OnPerkUpgradeCostReduc(const TowerPerkChange&) {}
void UnitTower::OnPerkStun(const TowerPerkChange&) {}
void UnitTower::OnPerkSlow(const TowerPerkChange&) {}
float UnitTower::GetDamageMin() const { return damageMin; }
float UnitTower::GetDamageMax() const { return damageMax; }
float UnitTower::GetRange() const { return effRange; }
float UnitTower::GetCooldown() const { return cooldown; }
const TowerStat& UnitTower::GetCurrentStat() const { return baseStat; }
std::vector<int> UnitTower::GetCost() const { return baseStat.costs; }
std::vector<int> UnitTower::GetTowerSellValue() const { return towerValue; }
void UnitTower::InitTower(int ID, bool) { towerID = ID; }
void UnitTower::Building(float, bool, bool) {}
std::string UnitTower::Upgrade(int) { return ""; }
void UnitTower::Destroy() {}

void UnitTower::Dead() {
  onDestroyE.Raise(*this);
  ObjectPoolManager::Unspawn(&object());
}

Routine UnitTower::BuildingRoutine(float, bool, bool) { co_return; }
Routine UnitTower::AbilityBuffRoutine(BuffStat, float, bool) { co_return; }
Routine UnitTower::AbilityBuffCountdown() { co_return; }
Routine UnitTower::RegenRoutine(const BuffStat*) { co_return; }

}  // namespace rd
