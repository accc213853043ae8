#include "abilities/ability_effect.h"

#include "platform/core/field.h"

namespace rd {

void AbilityEffect::Describe(Fields<AbilityEffect>& f) {
  f.Add("type", &AbilityEffect::type);
  f.Add("value", &AbilityEffect::value);
  f.Add("valueCount", &AbilityEffect::valueCount);
  f.Add("enableModTypeVal", &AbilityEffect::enableModTypeVal);
  f.Add("modType", &AbilityEffect::modType);
}

// TODO(abilities): the value counts by type.
int AbilityEffect::ValueCount(_AbilityEffects) { return 1; }
bool AbilityEffect::TargetsTowers(_AbilityEffects t) {
  return t == _AbilityEffects::AOEBoost || t == _AbilityEffects::AOERepair || t == _AbilityEffects::AOEShield;
}
void AbilityEffect::SetType(_AbilityEffects t) { type = t; }
void AbilityEffect::MatchValueToCount() {}

}  // namespace rd
