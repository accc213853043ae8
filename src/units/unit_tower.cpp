#include "units/unit_tower.h"

#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "paths/platform_td.h"
#include "platform/animation/animation.h"
#include "platform/content/asset_fields.h"
#include "platform/core/field.h"
#include "units/tower_level_hooks.h"
#include "units/tower_perk_events.h"

namespace rd {

// A support buff in force points at its giver's record; dumps and the state
// hash see the record's values. Files never hold one (support towers apply
// them while the level runs), so only null reads. A copied tower keeps the
// same givers, which for a template means none.
template <>
struct FieldTraits<const BuffStat*> {
  static bool Read(const Value& v, const BuffStat*& out, ReadContext& ctx) {
    if (!v.IsNull()) return ctx.Fail("null (support buffs are applied by support towers during play)");
    out = nullptr;
    return true;
  }
  static Value Write(const BuffStat* b, const WriteContext& ctx) {
    return b ? FieldTraits<BuffStat>::Write(*b, ctx) : Value();
  }
  static void Copy(const BuffStat*& dst, const BuffStat* const& src, CopyContext&) { dst = src; }
};

// The platform cell is taken when the build manager places the tower, never
// from a file: only null reads. Platform cells have no names of their own
// yet, so the dump says which platform and whether a cell is held.
template <>
struct FieldTraits<OccupiedPlatform> {
  static bool Read(const Value& v, OccupiedPlatform& out, ReadContext& ctx) {
    if (!v.IsNull()) return ctx.Fail("null (the build manager assigns the platform cell)");
    out = OccupiedPlatform{};
    return true;
  }
  static Value Write(const OccupiedPlatform& p, const WriteContext& ctx) {
    if (!p.platform && !p.node) return Value();
    Value o = Value::MakeObject();
    o.Set("platform", p.platform ? WriteObjectRef(&p.platform->object(), ctx) : Value());
    o.Set("node", Value(p.node != nullptr));
    return o;
  }
  static void Copy(OccupiedPlatform& dst, const OccupiedPlatform& src, CopyContext& ctx) {
    dst.platform = ctx.Remap(src.platform);
    dst.node = src.node;
  }
};

RD_REGISTER_COMPONENT(UnitTower)

RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onTowerSelectedE);
RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onBuildStartedE);
RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onBuildCompleteE);
RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onDestroyE);
RD_STATIC_EVENT(Event<std::string>, UnitTower::onDragNDropE);
RD_STATIC_EVENT(Event<const GainResourcePos&>, UnitTower::onGainResourceE);

void UnitTower::Describe(Fields<UnitTower>& f) {
  f.Inherit<Unit>();
  f.Add("turretBuildAnimationObj", &UnitTower::turretBuildAnimationObj);
  f.Add("turretBuildAnimationBody", &UnitTower::turretBuildAnimationBody);
  f.Add("turretBuildAnimation", &UnitTower::turretBuildAnimation);
  f.Add("baseBuildAnimationObj", &UnitTower::baseBuildAnimationObj);
  f.Add("baseBuildAnimationBody", &UnitTower::baseBuildAnimationBody);
  f.Add("baseBuildAnimation", &UnitTower::baseBuildAnimation);
  f.Add("turretFireAnimationObj", &UnitTower::turretFireAnimationObj);
  f.Add("turretFireAnimationBody", &UnitTower::turretFireAnimationBody);
  f.Add("turretFireAnimation", &UnitTower::turretFireAnimation);
  f.Add("baseFireAnimationObj", &UnitTower::baseFireAnimationObj);
  f.Add("baseFireAnimationBody", &UnitTower::baseFireAnimationBody);
  f.Add("baseFireAnimation", &UnitTower::baseFireAnimation);
  f.Add("type", &UnitTower::type);
  f.Add("targetMode", &UnitTower::targetMode);
  f.Add("targetPriority", &UnitTower::targetPriority);
  f.Add("targetingArea", &UnitTower::targetingArea);
  f.Add("level", &UnitTower::level);
  f.Add("levelCap", &UnitTower::levelCap);
  f.Add("description", &UnitTower::description, false);
  f.Add("baseStat", &UnitTower::baseStat);
  f.Add("upgradeStat", &UnitTower::upgradeStat);
  f.Add("upgradePath", &UnitTower::upgradePath);
  f.Add("upgradeStatAlt1", &UnitTower::upgradeStatAlt1);
  f.Add("towerValue", &UnitTower::towerValue);
  f.Add("shootObject", &UnitTower::shootObject);
  f.Add("damageMin", &UnitTower::damageMin);
  f.Add("damageMax", &UnitTower::damageMax);
  f.Add("range", &UnitTower::range);
  f.Add("effRange", &UnitTower::effRange);
  f.Add("cooldown", &UnitTower::cooldown);
  f.Add("clipSize", &UnitTower::clipSize);
  f.Add("reloadDuration", &UnitTower::reloadDuration);
  f.Add("currentClip", &UnitTower::currentClip);
  f.Add("lastReloadTime", &UnitTower::lastReloadTime);
  f.Add("aoeRadius", &UnitTower::aoeRadius);
  f.Add("stun", &UnitTower::stun);
  f.Add("crit", &UnitTower::crit);
  f.Add("dot", &UnitTower::dot);
  f.Add("slow", &UnitTower::slow);
  f.Add("mineOneOff", &UnitTower::mineOneOff);
  f.Add("aoeConeAngle", &UnitTower::aoeConeAngle);
  f.Add("buff", &UnitTower::buff);
  f.Add("incomes", &UnitTower::incomes);
  f.Add("instantKill", &UnitTower::instantKill);
  f.Add("damageShieldOnly", &UnitTower::damageShieldOnly);
  f.Add("shieldBreaker", &UnitTower::shieldBreaker);
  f.Add("shieldPiercing", &UnitTower::shieldPiercing);
  f.Add("turretObject", &UnitTower::turretObject);
  f.Add("baseObject", &UnitTower::baseObject);
  f.Add("barrelObject", &UnitTower::barrelObject);
  f.Add("animateTurret", &UnitTower::animateTurret);
  f.Add("losMode", &UnitTower::losMode);
  f.Add("turretMaxAngle", &UnitTower::turretMaxAngle);
  f.Add("turretMaxRange", &UnitTower::turretMaxRange);
  f.Add("targetInLOS", &UnitTower::targetInLOS);
  f.Add("towerID", &UnitTower::towerID);
  f.Add("footprint", &UnitTower::footprint);
  f.Add("target", &UnitTower::target);
  f.Add("maskTarget", &UnitTower::maskTarget);
  f.Add("built", &UnitTower::built);
  f.Add("currentBuildDuration", &UnitTower::currentBuildDuration);
  f.Add("remainingBuildDuration", &UnitTower::remainingBuildDuration);
  f.Add("experience", &UnitTower::experience);
  f.Add("previewPrefab", &UnitTower::previewPrefab, false);
  f.Add("buildingEffect", &UnitTower::buildingEffect);
  f.Add("buildingDoneEffect", &UnitTower::buildingDoneEffect);
  f.Add("shootSound", &UnitTower::shootSound);
  f.Add("buildingSound", &UnitTower::buildingSound);
  f.Add("builtSound", &UnitTower::builtSound);
  f.Add("soldSound", &UnitTower::soldSound);
  f.Add("shootPoint", &UnitTower::shootPoint);
  f.Add("useSkinnedMesh", &UnitTower::useSkinnedMesh);
  f.Add("baseSkinnedMeshObj", &UnitTower::baseSkinnedMeshObj);
  f.Add("turretSkinnedMeshObj", &UnitTower::turretSkinnedMeshObj);
  f.Add("baseBoneT", &UnitTower::baseBoneT);
  f.Add("turretBoneT", &UnitTower::turretBoneT);
  f.Add("upCostReducMod", &UnitTower::upCostReducMod);
  f.Add("upCostReducVal", &UnitTower::upCostReducVal);
  f.Add("attBuffMod", &UnitTower::attBuffMod);
  f.Add("attBuffVal", &UnitTower::attBuffVal);
  f.Add("rangeBuffMod", &UnitTower::rangeBuffMod);
  f.Add("rangeBuffVal", &UnitTower::rangeBuffVal);
  f.Add("perkStunChance", &UnitTower::perkStunChance);
  f.Add("perkStunDuration", &UnitTower::perkStunDuration);
  f.Add("perkSlowDuration", &UnitTower::perkSlowDuration);
  f.Add("perkSlowFactor", &UnitTower::perkSlowFactor);
  f.Add("buildEnableDnD", &UnitTower::buildEnableDnD);
  f.Add("lastPosDnD", &UnitTower::lastPosDnD);
  f.Add("targetingDirection", &UnitTower::targetingDirection);
  f.Add("targetingFOV", &UnitTower::targetingFOV);
  f.Add("matchTowerDir2TargetDir", &UnitTower::matchTowerDir2TargetDir);
  f.Add("scanDirection", &UnitTower::scanDirection);
  f.Add("scanQuaternion", &UnitTower::scanQuaternion);
  f.Add("shootDelay", &UnitTower::shootDelay);
  f.Add("buffList", &UnitTower::buffList);
  f.Add("mineEffect", &UnitTower::mineEffect);
  f.Add("creepDeathAni", &UnitTower::creepDeathAni);
  f.Add("instantKillOnCD", &UnitTower::instantKillOnCD);
  f.Add("instantKillCD", &UnitTower::instantKillCD);
  f.Add("gainExp", &UnitTower::gainExp);
  f.Add("activeBuffList", &UnitTower::activeBuffList);
  f.Add("abilityBuffMod", &UnitTower::abilityBuffMod);
  f.Add("abilityBuffVal", &UnitTower::abilityBuffVal);
  f.Add("abilityBuff", &UnitTower::abilityBuff);
  f.Add("buffDuration", &UnitTower::buffDuration);
  f.Add("abilityBuffRoutine", &UnitTower::abilityBuffRoutine);
  f.Add("turretRotationModel", &UnitTower::turretRotationModel);
  f.Add("aimTolerance", &UnitTower::aimTolerance);
  f.Add("turretRotateSpeed", &UnitTower::turretRotateSpeed);
  f.Add("useNextTowerPrefab", &UnitTower::useNextTowerPrefab);
  f.Add("nextLevelTower", &UnitTower::nextLevelTower);
  f.Add("occupiedPlatform", &UnitTower::occupiedPlatform);
  f.Add("destroyEffect", &UnitTower::destroyEffect);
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
