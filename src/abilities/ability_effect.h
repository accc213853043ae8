// One effect of an ability: what it does to the units inside the ability's
// circle (damage, slow, stun, damage over time on creeps; armour reduction
// on creeps; boost, repair or shield on towers) and its numbers. A plain
// record, owned by its ability; the ability manager runs it.
//
// The number of values follows from the type (SetType), so a record read
// from content may carry too few or too many; MatchValueToCount puts that
// right, and readers of `value` index only below valueCount.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/enum_names.h"
#include "units/modifier_type.h"

namespace rd {

enum class _AbilityEffects : int32_t {
  AOEDamage = 0,
  AOESlow = 1,
  AOEStun = 2,
  AOEDotUnit = 3,
  AOEDotArea = 4,
  AOEArmorReduction = 5,
  AOEBoost = 6,
  AOERepair = 7,
  AOEShield = 8,
};

// Declared for completeness: no ability holds it, since an effect's targets
// follow from its type.
enum class _AbilityTargetType : int32_t { AOEHostile = 0, AOEFriendly = 1, SingleHostile = 2, SingleFriendly = 3 };

struct AbilityEffect {
  _AbilityEffects type = _AbilityEffects::AOEDamage;
  std::vector<float> value{0};
  int valueCount = 1;
  bool enableModTypeVal = true;  // only AOEDamage offers modType in the editor
  _ModifierType modType = _ModifierType::value;

  static void Describe(Fields<AbilityEffect>& f);

  // Stores the type, its value count and editor flag, then MatchValueToCount.
  void SetType(_AbilityEffects t);
  // Resizes `value` to valueCount, keeping the leading values, filling with 0.
  void MatchValueToCount();
  AbilityEffect Clone() const { return *this; }

  // The number of values a type takes.
  static int ValueCount(_AbilityEffects t);
  // value[i], or 0 past the end (a short list from content reads as zeros).
  float Value(size_t i) const { return i < value.size() ? value[i] : 0.0f; }
  // Whether the type acts on towers (boost, repair, shield) or on creeps.
  static bool TargetsTowers(_AbilityEffects t);
};

}  // namespace rd

RD_ENUM_NAMES(rd::_AbilityEffects, "AOEDamage", "AOESlow", "AOEStun", "AOEDotUnit", "AOEDotArea",
              "AOEArmorReduction", "AOEBoost", "AOERepair", "AOEShield")
RD_ENUM_NAMES(rd::_AbilityTargetType, "AOEHostile", "AOEFriendly", "SingleHostile", "SingleFriendly")
