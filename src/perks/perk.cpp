#include "perks/perk.h"

#include "platform/core/field.h"
#include "platform/content/asset_fields.h"

namespace rd {

void Perk::Describe(Fields<Perk>& f) {
  f.Add("ID", &Perk::ID);
  f.Add("name", &Perk::name);
  f.Add("desp", &Perk::desp);
  f.Add("icon", &Perk::icon);
  f.Add("iconUnavailable", &Perk::iconUnavailable);
  f.Add("iconUnlocked", &Perk::iconUnlocked);
  f.Add("iconName", &Perk::iconName);
  f.Add("iconUnavailableName", &Perk::iconUnavailableName);
  f.Add("iconUnlockedName", &Perk::iconUnlockedName);
  f.Add("type", &Perk::type);
  f.Add("costs", &Perk::costs);
  f.Add("levelMin", &Perk::levelMin);
  f.Add("waveMin", &Perk::waveMin);
  f.Add("perkMin", &Perk::perkMin);
  f.Add("prereq", &Perk::prereq);
  f.Add("modTypeVal", &Perk::modTypeVal);
  f.Add("modTypeRsc", &Perk::modTypeRsc);
  f.Add("value", &Perk::value);
  f.Add("rsc", &Perk::rsc);
  f.Add("towerID", &Perk::towerID);
  f.Add("abilityID", &Perk::abilityID);
  f.Add("abilitySID", &Perk::abilitySID);
  f.Add("abilityGroup", &Perk::abilityGroup);
  f.Add("repeatable", &Perk::repeatable);
  f.Add("unlocked", &Perk::unlocked);
  f.Add("enableInlvl", &Perk::enableInlvl);
  f.Add("valueCount", &Perk::valueCount);
  f.Add("enableTower", &Perk::enableTower);
  f.Add("enableAbility", &Perk::enableAbility);
  f.Add("enableAbilityS", &Perk::enableAbilityS);
  f.Add("enableAbilityGroup", &Perk::enableAbilityGroup);
  f.Add("enableRsc", &Perk::enableRsc);
  f.Add("enableModTypeVal", &Perk::enableModTypeVal);
  f.Add("enableModTypeRsc", &Perk::enableModTypeRsc);
}

void PerkGroup::Describe(Fields<PerkGroup>& f) {
  f.Add("label", &PerkGroup::label);
  f.Add("itemCount", &PerkGroup::itemCount);
}

// TODO(perk catalogue): the record's rules.
void Perk::SetType(_PerkType t) { type = t; }
void Perk::SetValueCount(int n) { valueCount = n; }
void Perk::UpdateCostListLength(int) {}
void Perk::UpdateRscListLength(int) {}
bool Perk::RequireResource() const { return false; }
bool Perk::HaveSufficientResource() const { return true; }
void Perk::Unlock() {}
int Perk::IsAvailable() const { return 0; }

}  // namespace rd
