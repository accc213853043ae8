#include "perks/perk_manager.h"

#include "level/services/level_statics.h"
#include "platform/core/field.h"
#include "platform/content/asset_fields.h"
#include "units/tower_perk_lookup.h"

namespace rd {

RD_REGISTER_COMPONENT(PerkManager)

RD_LEVEL_STATIC(int, PerkManager::allTowerLevelBonus, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerHPBuffModifier, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerHPBuffValue, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerAttackBuffModifier, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerAttackBuffValue, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerDefBuffModifier, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerDefBuffValue, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerCriticalChance, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerCriticalDmgValue, 0);
RD_LEVEL_STATIC(float, PerkManager::allTowerCriticalDmgModifier, 0);
RD_LEVEL_STATIC(std::vector<float>, PerkManager::allCostReductionModifier);
RD_LEVEL_STATIC(std::vector<int>, PerkManager::allCostReductionValue);
RD_LEVEL_STATIC(std::vector<float>, PerkManager::buildCostReductionModifier);
RD_LEVEL_STATIC(std::vector<int>, PerkManager::buildCostReductionValue);
RD_LEVEL_STATIC(std::vector<float>, PerkManager::upgradeCostReductionModifier);
RD_LEVEL_STATIC(std::vector<int>, PerkManager::upgradeCostReductionValue);
RD_LEVEL_STATIC(float, PerkManager::lifeBonusWaveClearChance, 0);
RD_LEVEL_STATIC(float, PerkManager::lifeBonusWaveClearMin, 0);
RD_LEVEL_STATIC(float, PerkManager::lifeBonusWaveClearMax, 0);
RD_LEVEL_STATIC(int, PerkManager::perkPoint, 0);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerLevelBonusList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerBuffHPList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerBuffAttackList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerBuffDefenceList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerBuffRangeList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerCriticalChanceList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerCriticalDamageList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerBuildCostReducList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerUpgradeCostReducList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerStunList);
RD_LEVEL_STATIC(std::vector<TowerValue>, PerkManager::towerSlowList);
RD_LEVEL_STATIC(Ref<PerkManager>, PerkManager::perkManager);
RD_STATIC_EVENT(Event<const std::string&>, PerkManager::onPerkUnlockedE);
RD_STATIC_EVENT(Event<const Perk&>, PerkManager::onNewTowerE);
RD_STATIC_EVENT(Event<int>, PerkManager::onRegenLifeE);
RD_STATIC_EVENT(Event<const std::vector<int>&>, PerkManager::onRegenResourceE);
RD_STATIC_EVENT(Event<int>, PerkManager::onLifeBonusWaveClearedE);
RD_STATIC_EVENT(Event<const Perk&>, PerkManager::onNewAbilityE);

void PerkManager::Describe(Fields<PerkManager>& f) { f.Add("allPerkList", &PerkManager::allPerkList); }

// TODO(perk effects): everything below.
void PerkManager::OnCreate() {}
void PerkManager::OnActivate() {}
void PerkManager::OnFirstFrame() {}
void PerkManager::OnDestroyed() {}
void PerkManager::InitResourceModifier() {}

bool PerkManager::Unlock(int) { return false; }
void PerkManager::UnlockPerk(Perk&) {}
std::vector<Perk>* PerkManager::GetAllPerks() { return nullptr; }
Perk* PerkManager::GetPerk(int) { return nullptr; }
int PerkManager::GetTotalPerkCount() { return 0; }
int PerkManager::GetFirstAvailabelID() { return -1; }

int PerkManager::GetTowerLevelBonus(int) { return 0; }
float PerkManager::GetTowerBuffHPVal(int) { return 0; }
float PerkManager::GetTowerBuffHPMod(int) { return 0; }
float PerkManager::GetTowerBuffAttVal(int) { return 0; }
float PerkManager::GetTowerBuffAttMod(int) { return 0; }
float PerkManager::GetTowerBuffDefVal(int) { return 0; }
float PerkManager::GetTowerBuffDefMod(int) { return 0; }
float PerkManager::GetTowerRangeExVal(int) { return 0; }
float PerkManager::GetTowerRangeExMod(int) { return 0; }
float PerkManager::GetTowerCritDamageVal(int) { return 0; }
float PerkManager::GetTowerCritDamageMod(int) { return 0; }
float PerkManager::GetTowerCritChance(int) { return 0; }
std::vector<float> PerkManager::GetTowerBuildCostReducVal(int) { return {}; }
std::vector<float> PerkManager::GetTowerBuildCostReducMod(int) { return {}; }
std::vector<float> PerkManager::GetTowerUpgradeCostReducVal(int) { return {}; }
std::vector<float> PerkManager::GetTowerUpgradeCostReducMod(int) { return {}; }
std::vector<float> PerkManager::GetTowerStun(int) { return {}; }
std::vector<float> PerkManager::GetTowerSlow(int) { return {}; }
std::vector<float> PerkManager::GetTotalBuildCostReductionModifier(int) { return {}; }
std::vector<float> PerkManager::GetTotalBuildCostReductionValue(int) { return {}; }
std::vector<float> PerkManager::GetAllBuildCostReductionModifier() { return {}; }
std::vector<float> PerkManager::GetAllBuildCostReductionValue() { return {}; }
std::vector<float> PerkManager::GetAllUpgradeCostReductionModifier() { return {}; }
std::vector<float> PerkManager::GetAllUpgradeCostReductionValue() { return {}; }

void PerkManager::UpdateTowerValue(TowerValue&, const std::vector<float>&, _ModifierType) {}
void PerkManager::UpdateTowerValueResource(TowerValue&, const std::vector<float>&, _ModifierType) {}
void PerkManager::CopyListValueFloat(const std::vector<float>&, std::vector<float>&) {}
void PerkManager::CopyListValueInt(const std::vector<float>&, std::vector<int>&) {}

namespace {

// The unit core reads the perk totals through this view of the statics.
class PerkManagerLookup final : public TowerPerkLookup {
 public:
  float AllTowerHPBuffModifier() const override { return PerkManager::allTowerHPBuffModifier; }
  float AllTowerHPBuffValue() const override { return PerkManager::allTowerHPBuffValue; }
  float AllTowerDefBuffModifier() const override { return PerkManager::allTowerDefBuffModifier; }
  float AllTowerDefBuffValue() const override { return PerkManager::allTowerDefBuffValue; }
  float TowerBuffHPVal(int id) const override { return PerkManager::GetTowerBuffHPVal(id); }
  float TowerBuffHPMod(int id) const override { return PerkManager::GetTowerBuffHPMod(id); }
  float TowerBuffDefMod(int id) const override { return PerkManager::GetTowerBuffDefMod(id); }
  float TowerBuffDefVal(int id) const override { return PerkManager::GetTowerBuffDefVal(id); }
};

// Process lifetime, installed before main: the perk statics are process
// statics too, so the view is valid whether or not a level has a manager.
const PerkManagerLookup lookup;
const bool installed = (TowerPerkLookup::Install(&lookup), true);

}  // namespace

}  // namespace rd
