#include "abilities/ability_manager.h"

#include "level/services/level_statics.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/content/asset_fields.h"
#include "units/unit.h"
#include "units/unit_creep.h"

namespace rd {

RD_REGISTER_COMPONENT(AbilityManager)

RD_LEVEL_STATIC(float, AbilityManager::energyCostModifier, 1);
RD_LEVEL_STATIC(float, AbilityManager::energyRateModifier, 1);
RD_LEVEL_STATIC(float, AbilityManager::energyCapModifier, 1);
RD_LEVEL_STATIC(float, AbilityManager::energyCostValue, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyRateValue, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyCapValue, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyGainWaveClearedChance, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyGainCreepKilledChance, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyGainWaveClearedMod, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyGainWaveClearedVal, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyGainCreepKilledMod, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyGainCreepKilledVal, 0);
RD_LEVEL_STATIC(Resource, AbilityManager::energyInfo);
RD_LEVEL_STATIC(int, AbilityManager::activeAbilityCount, 0);
RD_LEVEL_STATIC(glm::vec3, AbilityManager::currentTriggerPos, AbilityManager::kNoTrigger);
RD_LEVEL_STATIC(bool, AbilityManager::checkedTrigger, false);
RD_LEVEL_STATIC(int, AbilityManager::selectedAbilityID, -1);
RD_LEVEL_STATIC(Ref<AbilityManager>, AbilityManager::abilityManager);
RD_STATIC_EVENT(Event<float>, AbilityManager::onUpdateEnergyE);
RD_STATIC_EVENT(Event<>, AbilityManager::onAbilityActivateE);
RD_STATIC_EVENT(Event<>, AbilityManager::onAbilityReadyE);

void AbilityManager::Describe(Fields<AbilityManager>& f) {
  f.Add("allAbilityList", &AbilityManager::allAbilityList);
  f.Add("energyMax", &AbilityManager::energyMax);
  f.Add("energy", &AbilityManager::energy);
  f.Add("energyRate", &AbilityManager::energyRate);
  f.Add("indicator", &AbilityManager::indicator);
  f.Add("activeAbilityList", &AbilityManager::activeAbilityList);
  f.Add("energyDefault", &AbilityManager::energyDefault);
  f.Add("currentIndicator", &AbilityManager::currentIndicator);
}

// TODO(abilities): everything below.
void AbilityManager::OnCreate() {}
void AbilityManager::OnActivate() {}
void AbilityManager::OnFirstFrame() {}
void AbilityManager::OnFrame() {}
void AbilityManager::OnDestroyed() {}

int AbilityManager::SelectAbility(int) { return -1; }
void AbilityManager::UnselectAbility() {}
int AbilityManager::GetSelectedAbilityID() { return selectedAbilityID; }
bool AbilityManager::CheckTriggerPoint(glm::vec2) { return false; }
glm::vec3 AbilityManager::GetTriggerPos() { return currentTriggerPos; }
void AbilityManager::ShowIndicator(glm::vec2) {}
int AbilityManager::ActivateAbility(int) { return -1; }
int AbilityManager::ActivateAbility(glm::vec3) { return -1; }
int AbilityManager::ActivateAbility(int, glm::vec3) { return -1; }
std::vector<Ability*> AbilityManager::GetActiveAbilityList() { return {}; }
int AbilityManager::GetActiveAbilityCount() { return 0; }
std::vector<Ability>* AbilityManager::GetAllAbilityList() { return nullptr; }
Ability* AbilityManager::GetMatchingAbility(int) { return nullptr; }
float AbilityManager::GetCurrentEnergy() { return 0; }
float AbilityManager::GetMaximumEnergy() { return 0; }
const Texture* AbilityManager::GetEnergyIcon() { return energyInfo.icon; }
std::string AbilityManager::GetEnergyName() { return energyInfo.name; }
bool AbilityManager::AddAbility(int) { return false; }
bool AbilityManager::UpgradeAbility(int, int) { return false; }
void AbilityManager::ReduceAbilityCost(const std::vector<int>&, _ModifierType, float) {}
void AbilityManager::ReduceAbilityCD(const std::vector<int>&, _ModifierType, float) {}
void AbilityManager::UpdateEnergyCap() {}
void AbilityManager::IncreaseEnergyCap(float, _ModifierType) {}
UnitCreep* AbilityManager::GetCreep(glm::vec2) { return nullptr; }
void AbilityManager::SingleDamage(Unit&, float) {}
void AbilityManager::SingleSlow(Unit&, const Slow&) {}
void AbilityManager::SingleStun(Unit&, float) {}
void AbilityManager::SingleDot(Unit&, const Dot&) {}

}  // namespace rd
