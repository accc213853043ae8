#include "abilities/ability.h"

#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/content/asset_fields.h"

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

// TODO(abilities): readiness, clone, resizing.
int Ability::IsReady(float) const { return 0; }
int Ability::IsReady() const { return 0; }
Ability Ability::Clone() const { return *this; }
void Ability::UpdateCostListLength(int) {}
void Ability::RemoveEffect(int) {}

}  // namespace rd
