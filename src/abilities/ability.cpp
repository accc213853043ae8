/*
 * Registers an ability's fields by name, tests whether it can be used now, and copies or edits its
 * data. The readiness test reads shared state through AbilityManager and the current
 * TowerLevelHooks, so its answer can change between calls.
 */
#include "abilities/ability.h"

#include <algorithm>

#include "abilities/ability_manager.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/content/asset_fields.h"
#include "units/tower_level_hooks.h"

namespace rd {

void Ability::Describe(Fields<Ability>& f) {
  f.Add("ID", &Ability::ID);
  f.Add("name", &Ability::name);
  f.Add("desp", &Ability::desp);
  f.Add("effects", &Ability::effects);
  f.Add("icon", &Ability::icon);
  f.Add("iconUnavailable", &Ability::iconUnavailable);
  f.Add("iconName", &Ability::iconName);
  f.Add("iconUnavailableName", &Ability::iconUnavailableName);
  f.Add("indicator", &Ability::indicator);
  f.Add("autoScaleIndicator", &Ability::autoScaleIndicator);
  f.Add("visualEffect", &Ability::visualEffect);
  f.Add("maxUseCount", &Ability::maxUseCount);
  f.Add("usedCount", &Ability::usedCount);
  f.Add("energy", &Ability::energy);
  f.Add("costs", &Ability::costs);
  f.Add("cooldown", &Ability::cooldown);
  f.Add("cdDuration", &Ability::cdDuration);
  f.Add("aoeRange", &Ability::aoeRange);
  f.Add("launchDelay", &Ability::launchDelay);
  f.Add("enableInlvl", &Ability::enableInlvl);
  f.Add("enableModTypeVal", &Ability::enableModTypeVal);
}

// Returns 0 when ready, otherwise the code of the first failing test: 1 cooldown, 2 energy, 3
// costs. With 0 energy held, even an ability whose energy is 0 gives 2.
int Ability::IsReady(float currentEnergy) const {
  if (cooldown > 0) return 1;
  // Equal is not enough: the raw cost must be strictly below what the player holds.
  if (currentEnergy <= energy) return 2;
  // An empty cost list skips the hook query entirely.
  if (!costs.empty() && !TowerLevelHooks::Current().HaveSufficientResource(costs)) return 3;
  return 0;
}

int Ability::IsReady() const { return IsReady(AbilityManager::GetCurrentEnergy()); }

// Effects are rebuilt through their own Clone; usedCount and autoScaleIndicator return to their
// defaults, while a running cooldown carries over.
Ability Ability::Clone() const {
  Ability a = *this;
  a.effects.clear();
  a.effects.reserve(effects.size());
  for (const AbilityEffect& e : effects) a.effects.push_back(e.Clone());
  a.usedCount = Ability{}.usedCount;
  a.autoScaleIndicator = Ability{}.autoScaleIndicator;
  return a;
}

// Growing {5, 3} to 3 gives {5, 3, 0}; shrinking drops the tail, and a negative length empties the
// list.
void Ability::UpdateCostListLength(int length) { costs.resize(static_cast<size_t>(std::max(0, length)), 0); }

// An out-of-range index is ignored; after a removal, later effects move down one index.
void Ability::RemoveEffect(int i) {
  if (i < 0 || static_cast<size_t>(i) >= effects.size()) return;
  effects.erase(effects.begin() + i);
}

}  // namespace rd
