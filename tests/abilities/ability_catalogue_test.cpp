// The catalogue as a level gets it: merged with the level's own settings,
// cooldowns cleared, the perk figures back at their start, indicators and
// effect pools made before the first frame; the perk operations on it; and
// the shipped catalogue holding the abilities the team's content refers to
// by ID.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability_list_prefab.h"
#include "abilities/ability_test_support.h"
#include "platform/content/resources.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"

namespace rd::test {
namespace {

// Keeps the list's own order, so comparing the result checks each ability's position as well as
// its presence.
std::vector<int> OfferedIDs() {
  std::vector<int> ids;
  for (Ability* a : AbilityManager::GetActiveAbilityList()) ids.push_back(a->ID);
  return ids;
}

// Only the ID and the flag are set; the other fields keep Ability's defaults, which makes it a
// level's setting and not a full catalogue record.
Ability Setting(int ID, bool enabled) {
  Ability a;
  a.ID = ID;
  a.enableInlvl = enabled;
  return a;
}

class AbilityCatalogue : public AbilityTest {};

TEST_F(AbilityCatalogue, OffersWhatTheLevelEnablesAndEverythingItDoesNotMention) {
  // The test catalogue holds IDs 0 to 3. The level keeps 2, turns off 1 and says nothing of 0 and
  // 3, which stay offered; 7 matches no record and adds none.
  Manager([](AbilityManager& m) { m.allAbilityList = {Setting(2, true), Setting(1, false), Setting(7, true)}; });
  EXPECT_EQ(OfferedIDs(), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(AbilityManager::GetActiveAbilityCount(), 3);
  EXPECT_EQ(manager->activeAbilityList, (std::vector<int>{0, 2, 3}));
  // The full list still holds the disabled ability: four records against three offered.
  ASSERT_EQ(AbilityManager::GetAllAbilityList()->size(), 4u);
  EXPECT_FALSE(AbilityManager::GetMatchingAbility(1)->enableInlvl);
  EXPECT_EQ(AbilityManager::GetMatchingAbility(7), nullptr);
  EXPECT_EQ(AbilityManager::GetMatchingAbility(3)->cooldown, 0);  // the file's 5 s is cleared
  EXPECT_EQ(AbilityManager::GetEnergyName(), "Spark");
  // The records are the catalogue's own, under the manager.
  EXPECT_EQ(AbilityManager::GetActiveAbilityList()[1], AbilityManager::GetMatchingAbility(2));
  // Only direct children are searched, so the list must hang immediately below the manager.
  bool underManager = false;
  for (Transform* c : manager->transform().children())
    underManager = underManager || c->object().GetComponent<AbilityListPrefab>() != nullptr;
  EXPECT_TRUE(underManager);
}

TEST_F(AbilityCatalogue, ALevelStartsFromTheDeclaredPerkFigures) {
  // These statics outlive a manager, so an earlier level's figures would leak into the next one
  // unless start-up resets them. Each is set to something other than its expected start, so a
  // skipped reset shows.
  AbilityManager::energyCostModifier = 0.5f;
  AbilityManager::energyRateValue = 3;
  AbilityManager::energyGainCreepKilledChance = 1;
  AbilityManager::activeAbilityCount = 9;
  AbilityManager::selectedAbilityID = 2;
  AbilityManager::checkedTrigger = true;
  Manager();
  EXPECT_EQ(AbilityManager::energyCostModifier, 1);
  EXPECT_EQ(AbilityManager::energyRateValue, 0);
  EXPECT_EQ(AbilityManager::energyGainCreepKilledChance, 0);
  // The planted 9 gives way to the real count: without level settings all four abilities are
  // offered.
  EXPECT_EQ(AbilityManager::GetActiveAbilityCount(), 4);
  EXPECT_EQ(AbilityManager::GetSelectedAbilityID(), -1);
  EXPECT_FALSE(AbilityManager::checkedTrigger);
}

TEST_F(AbilityCatalogue, IndicatorsAreMadeHiddenWithoutCollidersOnTheOverlay) {
  Manager();
  // Ability 1 has an indicator of its own, so both sources are covered: the manager's default and
  // one that belongs to an ability.
  Object* fallback = manager->indicator.get();
  ASSERT_NE(fallback, nullptr);
  Object* own = AbilityManager::GetMatchingAbility(1)->indicator.get();
  ASSERT_NE(own, nullptr);
  for (Object* o : {fallback, own}) {
    SCOPED_TRACE(o->name());
    EXPECT_FALSE(o->IsTemplate());
    EXPECT_FALSE(o->activeSelf());
    EXPECT_EQ(o->transform().parent(), &manager->transform());
    EXPECT_EQ(o->layer(), LayerManager::LayerOverlay());
    EXPECT_EQ(o->GetComponentInChildren<Collider>(true), nullptr);
  }
  // The layer is read object by object, so a root on the overlay would not prove that its children
  // are there too.
  for (Transform* c : fallback->transform().children()) EXPECT_EQ(c->object().layer(), LayerManager::LayerOverlay());
}

TEST_F(AbilityCatalogue, WarnsWhenThereIsNoDefaultIndicator) {
  // Must go before Manager(), because the default indicator is looked up while the manager starts.
  content.Remove("ScenePrefab/AbilityIndicator.json");
  LogCapture log;
  Manager();
  // Comparing the whole log also shows that nothing besides this one warning was written.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"warning, no default indicator has been assigned for AbilityManager"});
  EXPECT_EQ(manager->indicator.get(), nullptr);
  // Selecting still works; there is just nothing to show.
  manager->energy = 100;
  // SelectAbility answers 0 for an accepted choice, whatever the index, and -1 when there is
  // nothing to select.
  EXPECT_EQ(AbilityManager::SelectAbility(0), 0);
  EXPECT_EQ(manager->currentIndicator.get(), nullptr);
}

TEST_F(AbilityCatalogue, AMissingCatalogueNamesThePathAndOffersNothing) {
  content.Remove("PrefabList/PrefabListAbility.json");
  LogCapture log;
  Manager();
  // Stops the test on an empty log, since the next check reads the first line.
  ASSERT_FALSE(log.lines().empty());
  EXPECT_NE(log.lines()[0].find("PrefabList/PrefabListAbility"), std::string::npos) << log.lines()[0];
  EXPECT_TRUE(AbilityManager::GetActiveAbilityList().empty());
  EXPECT_EQ(AbilityManager::SelectAbility(0), -1);
}

TEST_F(AbilityCatalogue, WithoutAManagerTheQueriesAnswerEmpty) {
  EXPECT_TRUE(AbilityManager::GetActiveAbilityList().empty());
  EXPECT_EQ(AbilityManager::GetActiveAbilityCount(), 0);
  EXPECT_EQ(AbilityManager::GetAllAbilityList(), nullptr);
  EXPECT_EQ(AbilityManager::GetCurrentEnergy(), 0);
  EXPECT_EQ(AbilityManager::GetMaximumEnergy(), 0);
  EXPECT_EQ(AbilityManager::SelectAbility(0), -1);
  EXPECT_FALSE(AbilityManager::AddAbility(0));
  // The checks above cover a process that has not yet made a manager in this test; from here on
  // one has lived and is destroyed. A frame runs after Destroy, so the query sees the state once
  // the removal has been carried through.
  Manager();
  engine.Destroy(&manager->object());
  engine.RunFrame();
  EXPECT_EQ(AbilityManager::GetAllAbilityList(), nullptr);
}

// ---- perks -------------------------------------------------------------------------

TEST_F(AbilityCatalogue, AddingAppendsTheCatalogueRecordAndEnablesIt) {
  // With 1 turned off the level offers 0, 2, 3. Adding it must therefore set its flag and put it
  // last, not back into ID order.
  Manager([](AbilityManager& m) { m.allAbilityList = {Setting(1, false)}; });
  EXPECT_TRUE(AbilityManager::AddAbility(1));
  EXPECT_EQ(OfferedIDs(), (std::vector<int>{0, 2, 3, 1}));
  EXPECT_TRUE(AbilityManager::GetMatchingAbility(1)->enableInlvl);
  EXPECT_EQ(AbilityManager::GetActiveAbilityCount(), 4);
  // No catalogue record has ID 42, so the call is refused and the count stays at 4.
  EXPECT_FALSE(AbilityManager::AddAbility(42));
  EXPECT_EQ(AbilityManager::GetActiveAbilityCount(), 4);
  // A second grant of an offered ability adds no second button.
  EXPECT_FALSE(AbilityManager::AddAbility(1));
  EXPECT_EQ(OfferedIDs(), (std::vector<int>{0, 2, 3, 1}));
  EXPECT_EQ(AbilityManager::GetActiveAbilityCount(), 4);
}

TEST_F(AbilityCatalogue, UpgradingReplacesTheOldAbilityInPlace) {
  Manager([](AbilityManager& m) { m.allAbilityList = {Setting(1, false)}; });
  // Ability 2 stands second in 0, 2, 3, and 1 takes that very place, so the positions of 0 and 3
  // do not shift. The two enable flags change over with it.
  EXPECT_TRUE(AbilityManager::UpgradeAbility(2, 1));
  EXPECT_EQ(OfferedIDs(), (std::vector<int>{0, 1, 3}));
  EXPECT_TRUE(AbilityManager::GetMatchingAbility(1)->enableInlvl);
  EXPECT_FALSE(AbilityManager::GetMatchingAbility(2)->enableInlvl);

  // An unknown new ID changes nothing offered, though the old one's flag goes.
  EXPECT_FALSE(AbilityManager::UpgradeAbility(0, 42));
  EXPECT_EQ(OfferedIDs(), (std::vector<int>{0, 1, 3}));
  // The offered list and the flags are separate state: 0 is still offered here while its flag is
  // off.
  EXPECT_FALSE(AbilityManager::GetMatchingAbility(0)->enableInlvl);
}

// One reduction: `v` is applied to a figure that starts at `before` and must end at `after`. A
// percentage multiplies, so 10 by 0.8 gives 8; a value subtracts, so 10 less 3 gives 7. A result
// below zero stops at 0, as with 10 less 12 or 40 times -1.
struct ReduceCase {
  const char* name;
  bool cost;  // else the cooldown
  _ModifierType mod;
  float v;
  float before, after;
};

class AbilityReduce : public AbilityTest, public ::testing::WithParamInterface<ReduceCase> {};

TEST_P(AbilityReduce, ChangesTheGroupOnlyAndNeverBelowNothing) {
  const ReduceCase& c = GetParam();
  Manager();
  // A pointer to member lets one test body cover both the energy cost and the cooldown.
  float Ability::*field = c.cost ? &Ability::energy : &Ability::cdDuration;
  // Every ability starts from the same figure, so the expected result depends on group membership
  // alone.
  for (Ability& a : *AbilityManager::GetAllAbilityList()) a.*field = c.before;
  // Leaves 0 and 2 outside the group as the ones that must not change.
  const std::vector<int> group = {1, 3};
  if (c.cost) AbilityManager::ReduceAbilityCost(group, c.mod, c.v);
  else AbilityManager::ReduceAbilityCD(group, c.mod, c.v);
  for (const Ability& a : *AbilityManager::GetAllAbilityList()) {
    SCOPED_TRACE(a.ID);
    const bool inGroup = std::find(group.begin(), group.end(), a.ID) != group.end();
    EXPECT_FLOAT_EQ(a.*field, inGroup ? c.after : c.before);
  }
}

// The case name becomes part of the test name, so googletest needs it unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Perks, AbilityReduce,
                         ::testing::Values(ReduceCase{"CooldownScaled", false, _ModifierType::percentage, 0.8f, 10, 8},
                                           ReduceCase{"CooldownPastZero", false, _ModifierType::value, 12, 10, 0},
                                           ReduceCase{"CooldownLess", false, _ModifierType::value, 3, 10, 7},
                                           ReduceCase{"CostScaled", true, _ModifierType::percentage, 0.5f, 40, 20},
                                           ReduceCase{"CostNegativeScale", true, _ModifierType::percentage, -1, 40, 0},
                                           ReduceCase{"CostPastZero", true, _ModifierType::value, 50, 40, 0}),
                         [](const ::testing::TestParamInfo<ReduceCase>& info) { return std::string(info.param.name); });

// ---- the shipped catalogue ---------------------------------------------------------------

TEST(ShippedAbilityCatalogue, HoldsTheAbilitiesTheLevelsAndPerksReferTo) {
  // Runs on the content directory the game ships, so an edit to those files can fail this test
  // without any change in code.
  Engine engine{EngineOptions{REDOUBT_CONTENT_DIR}};
  std::string why;
  Object* tmpl = engine.resources().LoadTemplate(AbilityListPrefab::kResourcePath, &why);
  ASSERT_NE(tmpl, nullptr) << why;
  const AbilityListPrefab* list = tmpl->GetComponent<AbilityListPrefab>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->resource.name, "Energy");
  EXPECT_NE(list->resource.icon, nullptr);

  using T = _AbilityEffects;
  // The position in this table is the ability's ID. The order inside an entry counts too, as
  // effects are compared index by index: ability 2 must stun first and damage second.
  const std::vector<std::vector<T>> byID = {
      {T::AOEDamage},        {T::AOESlow}, {T::AOEStun, T::AOEDamage}, {T::AOEDotUnit},         {T::AOEDotArea},
      {T::AOEArmorReduction}, {T::AOEBoost}, {T::AOERepair, T::AOEShield}, {T::AOEDamage}};
  // Must hold before the loop, which indexes the shipped list by this table's length.
  ASSERT_EQ(list->abilityList.size(), byID.size());
  // Each optional feature has to appear in at least one ability, not in all of them; the flags
  // gather over the loop and are checked after it.
  bool gemCost = false, limited = false, delayed = false, ownIndicator = false;
  for (size_t i = 0; i < byID.size(); ++i) {
    const Ability& a = list->abilityList[i];
    SCOPED_TRACE(a.name);
    EXPECT_EQ(a.ID, static_cast<int>(i));
    ASSERT_EQ(a.effects.size(), byID[i].size());
    for (size_t k = 0; k < byID[i].size(); ++k) {
      EXPECT_EQ(a.effects[k].type, byID[i][k]);
      // More values than the effect type needs are accepted, fewer are not.
      EXPECT_GE(a.effects[k].value.size(), static_cast<size_t>(AbilityEffect::ValueCount(byID[i][k])));
    }
    // The bounds are inclusive and apply to all the abilities, so rebalancing one beyond them
    // means changing them here as well.
    EXPECT_GE(a.energy, 20);
    EXPECT_LE(a.energy, 60);
    EXPECT_GE(a.cdDuration, 5);
    EXPECT_LE(a.cdDuration, 30);
    EXPECT_GE(a.aoeRange, 4);
    EXPECT_LE(a.aoeRange, 8);
    EXPECT_NE(a.visualEffect.get(), nullptr);
    // The size is tested first, so costs[1] is read only when a second entry exists.
    gemCost = gemCost || (a.costs.size() == 2 && a.costs[1] > 0);
    limited = limited || a.maxUseCount > 0;
    delayed = delayed || a.launchDelay > 0;
    ownIndicator = ownIndicator || a.indicator.get() != nullptr;
  }
  EXPECT_TRUE(gemCost);
  EXPECT_TRUE(limited);
  EXPECT_TRUE(delayed);
  EXPECT_TRUE(ownIndicator);
  // The shock's second effect is a share of the creep's health.
  EXPECT_EQ(list->abilityList[2].effects[1].modType, _ModifierType::percentage);
  EXPECT_NE(engine.resources().LoadTemplate(AbilityManager::kIndicatorPath, &why), nullptr) << why;
}

// The same fixture on the shipped content, so the abilities run with their real figures, effects
// and indicators.
class ShippedAbilities : public AbilityTest {
 protected:
  ShippedAbilities() : AbilityTest(REDOUBT_CONTENT_DIR) {}
};

TEST_F(ShippedAbilities, EachIsUsedOnCreepsAndTowersWithoutAFaultInTheLog) {
  // Capturing starts before the manager does, so a complaint during start-up also fails the final
  // log check.
  LogCapture log;
  Manager();
  ASSERT_EQ(AbilityManager::GetActiveAbilityCount(), 9);
  ASSERT_NE(manager->indicator.get(), nullptr);
  // Energy is not the only price: at least one shipped ability has a second cost, which an empty
  // gem store could refuse.
  SetGem(10);
  // Both creeps and the tower stand within 1.5 units of the aim point, inside the smallest radius
  // of 4 that the catalogue test allows. 1000 health is the figure the final check compares
  // against.
  std::vector<UnitCreep*> creeps = {CreepAt(glm::vec3(1, 0, 0), 1000), CreepAt(glm::vec3(-1, 0, 1), 1000)};
  UnitTower* tower = TowerAt(glm::vec3(0, 0, -1));
  bool towerHelped = false;
  for (int i = 0; i < AbilityManager::GetActiveAbilityCount(); ++i) {
    SCOPED_TRACE(Offered(static_cast<size_t>(i)).name);
    // At 20 to 60 energy a use, nine uses cost at least 180, so the store is refilled each time to
    // keep energy from deciding the outcome.
    manager->energy = manager->energyMax;
    ASSERT_EQ(AbilityManager::SelectAbility(i), 0);
    // Follows a player's turn: select, show the indicator, aim, then activate at the trigger
    // position. The steps before activation are asserted or depend on one another, so their order
    // must stay.
    AbilityManager::ShowIndicator(Screen(glm::vec3(0)));
    ASSERT_TRUE(Aim(glm::vec3(0)));
    EXPECT_EQ(AbilityManager::ActivateAbility(AbilityManager::GetTriggerPos()), 0);
    Run(1);
    // Sampled after every use, because a buff that runs out before the loop ends would be missed
    // by a single check afterwards.
    towerHelped = towerHelped || !tower->abilityBuffMod.empty() || !tower->abilityBuffVal.empty() || tower->immunity;
  }
  // Gives delayed launches and effects over time from the last uses room to act before health is
  // read.
  Run(5);
  for (UnitCreep* c : creeps) EXPECT_LT(c->GetCurrentHP(), 1000);
  EXPECT_TRUE(towerHelped);
  // Comparing with an empty list, instead of asking whether the log is empty, makes a failure
  // print the offending lines.
  EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace rd::test
