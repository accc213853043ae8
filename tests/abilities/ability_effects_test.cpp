// What each effect does to the units inside an ability's circle, and only
// to them: creeps for the hostile types, towers for boost, repair and
// shield; the launch delay; the burning ground's ticks on whoever stands in
// it at each tick; and a circle of no size reaching nothing.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability_test_support.h"
#include "platform/core/time.h"

namespace rd::test {
namespace {

// Each case places units, edits a loaded ability record in place, takes a target point, uses the
// ability and reads the units after simulated time. The point has to be taken before every use,
// because a use consumes it, and energy is filled by hand so that the cost does not get in the
// way. The helper here builds the records: SetType goes first because it resizes the value list to
// the type's count, and the case's own values then replace that list. One parameterised body
// covers the effect types through a predicate per row, while the remaining cases look at timing,
// range, short lists and pooling.
AbilityEffect Effect(_AbilityEffects type, std::vector<float> values, _ModifierType mod = _ModifierType::value) {
  AbilityEffect e;
  e.SetType(type);
  e.value = std::move(values);
  e.modType = mod;
  return e;
}

// The predicate runs on the unit that should be hit and on two that should not, one of them of the
// other kind, so it has to give a plain false for a creep or tower it was not written for.
struct EffectCase {
  const char* name;
  AbilityEffect effect;
  bool onTowers;
  // Whether the unit shows the effect one second after the use.
  std::function<bool(Unit&)> shows;
};

class AbilityEffectOnUnits : public AbilityTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(AbilityEffectOnUnits, ReachesTheUnitsInTheCircleOnly) {
  const EffectCase& c = GetParam();
  Manager();
  // Ability 3 serves as a blank: it has no launch delay and no resource cost, and its effects are
  // replaced here.
  Ability& a = Offered(3);
  a.effects = {c.effect};
  a.aoeRange = 4;
  manager->energy = 100;

  // The target point is the origin and the range is 4, so the near units stand 1 and about 1.41
  // away and the far ones 8.
  Unit* nearCreep = CreepAt(glm::vec3(1, 0, 0));
  Unit* farCreep = CreepAt(glm::vec3(8, 0, 0));
  Unit* nearTower = TowerAt(glm::vec3(-1, 0, 1));
  Unit* farTower = TowerAt(glm::vec3(-8, 0, 0));
  for (Unit* t : {nearTower, farTower}) t->HPAttribute.HP = 50;  // room for a repair

  ASSERT_TRUE(Aim(glm::vec3(0)));
  ASSERT_EQ(AbilityManager::ActivateAbility(3), 0);
  // Slow, stun and shield are read as states held at this moment, so the wait has to stay shorter
  // than those effects last.
  Run(1);

  // Two controls go with each hit: the same kind outside the circle, which tests the range, and
  // the other kind inside it, which tests the choice of target.
  Unit* hit = c.onTowers ? nearTower : nearCreep;
  Unit* spared = c.onTowers ? farTower : farCreep;
  Unit* otherKind = c.onTowers ? nearCreep : nearTower;
  EXPECT_TRUE(c.shows(*hit));
  EXPECT_FALSE(c.shows(*spared));
  EXPECT_FALSE(c.shows(*otherKind));
}

// Towers are preset to 50 of 100 HP, so without the test against 50 an untouched tower would count
// as hurt. A creep losing 3 at a time from 100 passes from 52 to 49 and does not land on 50.
bool Hurt(Unit& u) { return u.GetCurrentHP() < u.GetFullHP() && u.GetCurrentHP() != 50; }
// The cast gives null for the other kind of unit, so predicates test it first and stop there
// before reading tower fields.
UnitTower* AsTower(Unit& u) { return dynamic_cast<UnitTower*>(&u); }
UnitCreep* AsCreep(Unit& u) { return dynamic_cast<UnitCreep*>(&u); }

// Units start at 100 HP, so a flat 10 leaves exactly 90, while 0.3 as a percentage leaves 70
// within a tolerance because 0.3f is not exact. The row names become part of the test names, so
// they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, AbilityEffectOnUnits,
    ::testing::Values(
        EffectCase{"Damage", Effect(_AbilityEffects::AOEDamage, {10}), false,
                   [](Unit& u) { return u.GetCurrentHP() == 90; }},
        EffectCase{"DamagePercentage", Effect(_AbilityEffects::AOEDamage, {0.3f}, _ModifierType::percentage), false,
                   [](Unit& u) { return std::abs(u.GetCurrentHP() - 70) < 1e-3; }},
        EffectCase{"Slow", Effect(_AbilityEffects::AOESlow, {3, 0.5f}), false,
                   [](Unit& u) { return u.GetSlowModifier() < 1; }},
        EffectCase{"Stun", Effect(_AbilityEffects::AOEStun, {3}), false, [](Unit& u) { return u.IsStunned(); }},
        EffectCase{"DotUnit", Effect(_AbilityEffects::AOEDotUnit, {4, 0.5f, 3}), false, Hurt},
        EffectCase{"DotArea", Effect(_AbilityEffects::AOEDotArea, {4, 0.5f, 3}), false, Hurt},
        EffectCase{"ArmorReduction",
                   Effect(_AbilityEffects::AOEArmorReduction, {0.25f, 5}, _ModifierType::percentage), false,
                   [](Unit& u) { return AsCreep(u) && u.dmgReducMod == 0.25f; }},
        EffectCase{"BoostValue", Effect(_AbilityEffects::AOEBoost, {5, 2, 0.1f, 1, 0}), true,
                   [](Unit& u) { return AsTower(u) && AsTower(u)->abilityBuffVal.size() == 1; }},
        EffectCase{"BoostPercentage", Effect(_AbilityEffects::AOEBoost, {5, 0.2f, 0.1f, 0.1f, 0}, _ModifierType::percentage),
                   true, [](Unit& u) { return AsTower(u) && AsTower(u)->abilityBuffMod.size() == 1; }},
        EffectCase{"Repair", Effect(_AbilityEffects::AOERepair, {30}), true,
                   [](Unit& u) { return AsTower(u) && u.GetCurrentHP() > 50; }},
        EffectCase{"Shield", Effect(_AbilityEffects::AOEShield, {3}), true,
                   [](Unit& u) { return AsTower(u) && u.immunity; }}),
    [](const ::testing::TestParamInfo<EffectCase>& info) { return std::string(info.param.name); });

class AbilityEffects : public AbilityTest {};

TEST_F(AbilityEffects, StrikeOnlyOnceTheLaunchDelayHasPassed) {
  Manager();
  Ability& a = Offered(3);
  a.effects = {Effect(_AbilityEffects::AOEDamage, {10})};
  a.launchDelay = 0.5f;
  manager->energy = 100;
  UnitCreep* creep = CreepAt(glm::vec3(0));

  ASSERT_TRUE(Aim(glm::vec3(0)));
  ASSERT_EQ(AbilityManager::ActivateAbility(3), 0);
  // The two reads at 0.45 s and 0.55 s bracket the 0.5 s delay, and the extra second after them
  // would reveal a second strike.
  Run(0.45);
  EXPECT_EQ(creep->GetCurrentHP(), 100);
  Run(0.1);
  EXPECT_EQ(creep->GetCurrentHP(), 90);
  Run(1);
  EXPECT_EQ(creep->GetCurrentHP(), 90);
}

TEST_F(AbilityEffects, WithoutADelayStrikeInTheStepOfTheUse) {
  Manager();
  Offered(3).effects = {Effect(_AbilityEffects::AOEDamage, {10})};
  manager->energy = 100;
  UnitCreep* creep = CreepAt(glm::vec3(0));
  ASSERT_TRUE(Aim(glm::vec3(0)));
  ASSERT_EQ(AbilityManager::ActivateAbility(3), 0);
  // No frame has run since the use, so the damage must have been dealt inside ActivateAbility
  // itself.
  EXPECT_EQ(creep->GetCurrentHP(), 90);
}

// Ticks fall 0.5, 1.5 and 2.5 s after the use, and none follows at 3.5 s, when the 3 s are over.
// The creep that stays loses 2 three times and ends at 94.
TEST_F(AbilityEffects, BurningGroundTicksAtOnceThenEachIntervalOnWhoeverStandsInIt) {
  // Ability 2 burns for 3 s every 1 s for 2 damage, half a second after its use.
  Manager();
  manager->energy = 100;
  UnitCreep* stays = CreepAt(glm::vec3(0));
  UnitCreep* leaves = CreepAt(glm::vec3(1, 0, 0));
  UnitCreep* arrives = CreepAt(glm::vec3(10, 0, 0));

  ASSERT_TRUE(Aim(glm::vec3(0)));
  ASSERT_EQ(AbilityManager::ActivateAbility(2), 0);
  const double t0 = Time::time();
  std::vector<double> ticks;
  float last = stays->GetCurrentHP();
  // These 300 frames cover 5 s, well past the last tick, so a fourth one would be recorded too.
  for (int f = 0; f < 5 * 60; ++f) {
    engine.RunFrame();
    const double t = Time::time() - t0;
    // Both moves fall between the ticks at 1.5 s and 2.5 s. Each window spans several frames, and
    // setting the same position again changes nothing.
    if (t > 2.0 && t < 2.1) leaves->transform().SetPosition(glm::vec3(10, 0, 0));
    if (t > 1.9 && t < 2.0) arrives->transform().SetPosition(glm::vec3(-1, 0, 0));
    if (stays->GetCurrentHP() != last) ticks.push_back(t);
    last = stays->GetCurrentHP();
  }
  ASSERT_EQ(ticks.size(), 3u);
  // A tick is only noticed at the end of the frame that dealt it, hence the tolerance of one and a
  // half frames.
  for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], 0.5 + static_cast<double>(i), 1.5 / 60);
  EXPECT_EQ(stays->GetCurrentHP(), 94);
  EXPECT_EQ(leaves->GetCurrentHP(), 96);   // the ticks at 0 and 1 s after the delay
  EXPECT_EQ(arrives->GetCurrentHP(), 98);  // the tick at 2 s after the delay
}

TEST_F(AbilityEffects, ACircleOfNoSizeReachesNothing) {
  Manager();
  Ability& a = Offered(3);
  a.effects = {Effect(_AbilityEffects::AOEDamage, {10})};
  a.aoeRange = 0;
  manager->energy = 100;
  // The creep stands on the target point itself, so even a distance of zero must not count as
  // inside a circle of range 0.
  UnitCreep* creep = CreepAt(glm::vec3(0));
  ASSERT_TRUE(Aim(glm::vec3(0)));
  ASSERT_EQ(AbilityManager::ActivateAbility(3), 0);
  Run(0.5);
  EXPECT_EQ(creep->GetCurrentHP(), 100);
}

TEST_F(AbilityEffects, ShortValueListsFromContentReadAsZeros) {
  Manager();
  Ability& a = Offered(3);
  AbilityEffect slow;
  // The type is assigned directly because SetType would pad the list to two values. The missing
  // factor then reads as 0, which has to mean no slow (modifier 1) and not a full stop.
  slow.type = _AbilityEffects::AOESlow;
  slow.value = {3};  // no factor: a slow of nothing
  a.effects = {slow};
  manager->energy = 100;
  UnitCreep* creep = CreepAt(glm::vec3(0));
  ASSERT_TRUE(Aim(glm::vec3(0)));
  ASSERT_EQ(AbilityManager::ActivateAbility(3), 0);
  Run(0.5);
  EXPECT_EQ(creep->GetSlowModifier(), 1);
}

TEST_F(AbilityEffects, TheVisualEffectComesFromThePoolAtTheTargetPoint) {
  Manager();
  const Object* burst = Offered(0).visualEffect.get();
  ASSERT_NE(burst, nullptr);
  ASSERT_EQ(ObjectPoolManager::GetList(burst).size(), 1u);  // made before the first frame
  manager->energy = 100;
  ASSERT_TRUE(Aim(glm::vec3(2, 0, 2)));
  ASSERT_EQ(AbilityManager::ActivateAbility(0), 0);
  const std::vector<Ref<Object>> list = ObjectPoolManager::GetList(burst);
  // The count is still one, so the use took the pooled object and did not create a second.
  ASSERT_EQ(list.size(), 1u);
  ASSERT_NE(list[0].get(), nullptr);
  EXPECT_TRUE(list[0]->activeSelf());
  EXPECT_NEAR(list[0]->transform().position().x, 2, 1e-3);
  // The burst switches itself off after 1 s. It is still reachable afterwards because it is
  // deactivated, not destroyed, and so stays in the pool.
  Run(1.5);
  EXPECT_FALSE(list[0]->activeSelf());
}

}  // namespace
}  // namespace rd::test
