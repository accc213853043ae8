#include "abilities/ability_effect.h"

#include <algorithm>

#include "platform/core/field.h"

namespace rd {

void AbilityEffect::Describe(Fields<AbilityEffect>& f) {
  f.Add("type", &AbilityEffect::type);
  f.Add("value", &AbilityEffect::value);
  f.Add("valueCount", &AbilityEffect::valueCount);
  f.Add("enableModTypeVal", &AbilityEffect::enableModTypeVal);
  f.Add("modType", &AbilityEffect::modType);
}

int AbilityEffect::ValueCount(_AbilityEffects t) {
  switch (t) {
    case _AbilityEffects::AOEDamage: return 1;          // damage
    case _AbilityEffects::AOESlow: return 2;            // duration, slow factor
    case _AbilityEffects::AOEStun: return 1;            // duration
    case _AbilityEffects::AOEDotUnit: return 3;         // duration, interval, damage per tick
    case _AbilityEffects::AOEDotArea: return 3;         // the same, for the burning ground
    case _AbilityEffects::AOEArmorReduction: return 2;  // amount, duration
    case _AbilityEffects::AOEBoost: return 5;           // duration, damage, cooldown, range, HP regeneration
    case _AbilityEffects::AOERepair: return 1;          // HP
    case _AbilityEffects::AOEShield: return 1;          // shield seconds
  }
  // A number content wrote outside the enumeration: one value, like a new effect.
  return 1;
}

bool AbilityEffect::TargetsTowers(_AbilityEffects t) {
  return t == _AbilityEffects::AOEBoost || t == _AbilityEffects::AOERepair || t == _AbilityEffects::AOEShield;
}

void AbilityEffect::SetType(_AbilityEffects t) {
  type = t;
  valueCount = ValueCount(t);
  enableModTypeVal = t == _AbilityEffects::AOEDamage;
  MatchValueToCount();
}

void AbilityEffect::MatchValueToCount() { value.resize(static_cast<size_t>(std::max(0, valueCount)), 0.0f); }

}  // namespace rd
