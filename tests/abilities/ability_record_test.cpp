// The ability and effect records on their own: the number of values each
// effect type takes, resizing that keeps what content wrote, and clones
// that never share their effects with the original.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability.h"
#include "abilities/ability_effect.h"
#include "platform/core/enum_names.h"

namespace rd {
namespace {

// These cases work on bare Ability and AbilityEffect values, with no engine or manager. SetType
// and MatchValueToCount fit the value list to the type's count, while Value also copes with a list
// that is too short. Each TypeCase row pairs an effect type with that count.
struct TypeCase {
  _AbilityEffects type;
  int count;
};

class EffectTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(EffectTypeTest, SetTypeSizesTheValuesAndKeepsTheLeadingOnes) {
  AbilityEffect e;
  // Six values are more than the largest count, 5, so SetType has to cut the list for each type:
  // AOESlow keeps 7 and 8.
  e.value = {7, 8, 9, 10, 11, 12};
  e.SetType(GetParam().type);
  EXPECT_EQ(e.valueCount, GetParam().count);
  ASSERT_EQ(e.value.size(), static_cast<size_t>(GetParam().count));
  for (int i = 0; i < GetParam().count; ++i) EXPECT_EQ(e.value[static_cast<size_t>(i)], 7 + i);
  EXPECT_EQ(e.enableModTypeVal, GetParam().type == _AbilityEffects::AOEDamage);

  // Growing again fills with zeros rather than bringing back dropped values.
  e.value.resize(1);
  // For AOEBoost the list goes from one value back to five: 7, 0, 0, 0, 0.
  e.MatchValueToCount();
  for (int i = 1; i < GetParam().count; ++i) EXPECT_EQ(e.value[static_cast<size_t>(i)], 0);
}

INSTANTIATE_TEST_SUITE_P(Types, EffectTypeTest,
                         ::testing::Values(TypeCase{_AbilityEffects::AOEDamage, 1}, TypeCase{_AbilityEffects::AOESlow, 2},
                                           TypeCase{_AbilityEffects::AOEStun, 1}, TypeCase{_AbilityEffects::AOEDotUnit, 3},
                                           TypeCase{_AbilityEffects::AOEDotArea, 3},
                                           TypeCase{_AbilityEffects::AOEArmorReduction, 2},
                                           TypeCase{_AbilityEffects::AOEBoost, 5}, TypeCase{_AbilityEffects::AOERepair, 1},
                                           TypeCase{_AbilityEffects::AOEShield, 1}),
                         [](const ::testing::TestParamInfo<TypeCase>& info) {
                           // The enum's number indexes the name table, so the names must stand in
                           // the enum's order.
                           return std::string(EnumNames<_AbilityEffects>::names[static_cast<size_t>(info.param.type)]);
                         });

TEST(AbilityEffect, AShortListReadsAsZerosPastItsEnd) {
  AbilityEffect e;
  // Setting the type directly leaves the list at one value, where SetType would have grown it to
  // five.
  e.type = _AbilityEffects::AOEBoost;
  e.value = {3};
  EXPECT_EQ(e.Value(0), 3);
  EXPECT_EQ(e.Value(4), 0);
}

TEST(Ability, CloneCopiesEffectsAndCostsButStartsItsOwnUseCount) {
  Ability a;
  a.ID = 4;
  a.effects.resize(2);
  a.effects[1].SetType(_AbilityEffects::AOESlow);
  a.costs = {5, 1};
  a.usedCount = 3;
  a.autoScaleIndicator = false;

  Ability c = a.Clone();
  EXPECT_EQ(c.ID, 4);
  // The use count and the indicator flag are not carried over: 3 becomes 0 and false becomes true.
  EXPECT_EQ(c.usedCount, 0);
  EXPECT_TRUE(c.autoScaleIndicator);
  ASSERT_EQ(c.effects.size(), 2u);
  EXPECT_EQ(c.effects[1].type, _AbilityEffects::AOESlow);

  // Writing to the clone must leave the original alone, whose slow values are still the zeros
  // SetType filled in.
  c.effects[1].value[0] = 99;
  c.costs[0] = 0;
  EXPECT_EQ(a.effects[1].value[0], 0);
  EXPECT_EQ(a.costs[0], 5);
}

TEST(Ability, CostListResizesKeepingEntriesAndEffectsRemoveByIndex) {
  Ability a;
  a.costs = {4};
  a.UpdateCostListLength(3);
  // Growing appends zeros and shrinking cuts from the end.
  EXPECT_EQ(a.costs, (std::vector<int>{4, 0, 0}));
  a.UpdateCostListLength(1);
  EXPECT_EQ(a.costs, (std::vector<int>{4}));

  a.effects.resize(3);
  a.effects[2].SetType(_AbilityEffects::AOEStun);
  // Removing the first of three moves the stun from index 2 to index 1.
  a.RemoveEffect(0);
  a.RemoveEffect(5);  // out of the list: nothing
  a.RemoveEffect(-1);
  ASSERT_EQ(a.effects.size(), 2u);
  EXPECT_EQ(a.effects[1].type, _AbilityEffects::AOEStun);
}

}  // namespace
}  // namespace rd
