/*
 * Applies one perk of each catalogue type, bar the ability ones, to a freshly started manager and
 * checks the totals and events that come out. A table built with small helper functions holds the
 * perk, the expected event names and a check for each row. One parameterised test feeds every row
 * through PerkManager::UnlockPerk while an event log listens, and a last test walks the same table
 * for gaps. The totals are static members of the managers, so the checks read them from the
 * classes and rely on neutral values being in place before the perk is applied.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability_manager.h"
#include "level/services/resource_gain_perks.h"
#include "perks/perk_test_support.h"
#include "waves/spawn_manager.h"

namespace rd::test {
namespace {

using T = _PerkType;
using MT = _ModifierType;
using Floats = std::vector<float>;
using Ints = std::vector<int>;

// Which events one application raised, by name, in order.
class EventLog {
 public:
  // The listeners capture this, so a log has to stay where it was built: a copied or moved one
  // would leave them writing to the old object.
  EventLog() {
    Tower(TowerPerkEvents::onBuffAllTowerHPE, "allHP");
    Tower(TowerPerkEvents::onBuffTowerHPE, "HP");
    Tower(TowerPerkEvents::onBuffTowerAttE, "att");
    Tower(TowerPerkEvents::onBuffTowerDefE, "def");
    Tower(TowerPerkEvents::onBuffTowerRangeE, "range");
    Tower(TowerPerkEvents::onBuffTowerCritE, "crit");
    Tower(TowerPerkEvents::onBuffTowerCritChanceE, "critChance");
    Tower(TowerPerkEvents::onBuffTowerCritDamageE, "critDamage");
    Tower(TowerPerkEvents::onBuildCostReducE, "buildCost");
    Tower(TowerPerkEvents::onUpgradeCostReducE, "upgradeCost");
    Tower(TowerPerkEvents::onStunE, "stun");
    Tower(TowerPerkEvents::onSlowE, "slow");
    subs_.push_back(PerkManager::onNewTowerE.Subscribe([this](const Perk&) { names.push_back("newTower"); }));
    subs_.push_back(PerkManager::onNewAbilityE.Subscribe([this](const Perk&) { names.push_back("newAbility"); }));
    // No row expects this name, so the comparison also proves that UnlockPerk does not announce
    // the perk; that is left to PerkManager::Unlock.
    subs_.push_back(
        PerkManager::onPerkUnlockedE.Subscribe([this](const std::string&) { names.push_back("unlocked"); }));
  }
  std::vector<std::string> names;
  std::vector<TowerPerkChange> changes;

 private:
  // The name is captured by value because the parameter is gone once this call returns, while the
  // listener runs later.
  void Tower(Event<const TowerPerkChange&>& e, std::string name) {
    subs_.push_back(e.Subscribe([this, name](const TowerPerkChange& c) {
      names.push_back(name);
      changes.push_back(c);
    }));
  }
  // Declared last and so destroyed first, before the vectors the listeners write to.
  std::vector<Subscription> subs_;
};

// ---- every type's effect -------------------------------------------------------

struct EffectCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores.
  const char* name;
  Perk perk;
  // Compared exactly, so an empty list means that no logged event may be raised.
  std::vector<std::string> events;  // raised, in order
  std::function<void(const FakeLife&)> check;  // after one application
};

// Takes the perk by value, lets f edit the copy and returns it, so a table row can stay a single
// expression.
Perk With(Perk p, const std::function<void(Perk&)>& f) {
  f(p);
  return p;
}
// The amount goes into value and its kind into modTypeVal. The default tower is 2, which leaves
// towers 1 and 3 free for checks that a neighbour is untouched.
Perk ForTower(T type, Floats v, MT mod = MT::value, int tower = 2) {
  return With(MakePerk(type, std::move(v)), [&](Perk& p) {
    p.towerID = tower;
    p.modTypeVal = mod;
  });
}
// Cost perks carry one amount per resource in rsc and take their kind from modTypeRsc, so value
// stays empty.
Perk ForCost(T type, Floats r, MT mod, int tower = 2) {
  return With(MakePerk(type, {}, std::move(r)), [&](Perk& p) {
    p.towerID = tower;
    p.modTypeRsc = mod;
  });
}
Perk ByVal(T type, Floats v, MT mod) {
  return With(MakePerk(type, std::move(v)), [&](Perk& p) { p.modTypeVal = mod; });
}
// Also serves the energy perks: their amount is in value, yet the manager picks flat or percentage
// by modTypeRsc, not modTypeVal.
Perk ByRsc(T type, Floats v, MT mod, Floats r = {}) {
  return With(MakePerk(type, std::move(v), std::move(r)), [&](Perk& p) { p.modTypeRsc = mod; });
}

using M = PerkManager;
using A = AbilityManager;
using G = ResourceGainPerks;

// The fixture's life stand-in starts at 20 of a cap of 40.
std::vector<EffectCase> EffectCases() {
  // Flat amounts for whole-number totals round halves to the even neighbour: 2.5 gives 2, 3.5
  // gives 4, 4.5 gives 4 and 10.5 gives 10. Amounts ending in a half are chosen so that plain
  // truncation or rounding up would fail some row.
  return {
      {"TowerUnlockNew", With(MakePerk(T::TowerUnlockNew), [](Perk& p) { p.towerID = 7; }), {"newTower"},
       [](const FakeLife&) {
         // Guards the back() below, which is undefined on an empty list; the assertion leaves only
         // this lambda.
         ASSERT_FALSE(BuildManager::GetTowerList().empty());
         // A newly unlocked tower goes to the end of the build list.
         EXPECT_EQ(BuildManager::GetTowerList().back()->prefabID, 7);
       }},
      {"TowerUnlockNewOffered", With(MakePerk(T::TowerUnlockNew), [](Perk& p) { p.towerID = 0; }), {},
       [](const FakeLife&) { EXPECT_EQ(BuildManager::GetTowerList().size(), 11u); }},
      {"LevelBonusHalfDown", MakePerk(T::TowerBuildLevelBonus, {2.5f}), {},
       [](const FakeLife&) { EXPECT_EQ(M::allTowerLevelBonus, 2); }},
      {"LevelBonusHalfUp", MakePerk(T::TowerBuildLevelBonus, {3.5f}), {},
       [](const FakeLife&) { EXPECT_EQ(M::allTowerLevelBonus, 4); }},
      {"BuffHPValue", ByVal(T::TowerBuffHP, {10.5f}, MT::value), {"allHP"},
       [](const FakeLife&) {
         // Flat and percentage amounts are kept in separate totals, so each pair of rows also
         // checks that the other total stays at zero.
         EXPECT_EQ(M::allTowerHPBuffValue, 10);
         EXPECT_EQ(M::allTowerHPBuffModifier, 0);
       }},
      {"BuffHPPercentage", ByVal(T::TowerBuffHP, {0.25f}, MT::percentage), {"allHP"},
       [](const FakeLife&) {
         EXPECT_EQ(M::allTowerHPBuffValue, 0);
         EXPECT_FLOAT_EQ(M::allTowerHPBuffModifier, 0.25f);
       }},
      {"BuffAttackValue", ByVal(T::TowerBuffAttack, {3.5f}, MT::value), {},
       [](const FakeLife&) { EXPECT_EQ(M::allTowerAttackBuffValue, 4); }},
      {"BuffAttackPercentage", ByVal(T::TowerBuffAttack, {0.3f}, MT::percentage), {},
       [](const FakeLife&) { EXPECT_FLOAT_EQ(M::allTowerAttackBuffModifier, 0.3f); }},
      {"BuffDefValue", ByVal(T::TowerBuffDef, {2.5f}, MT::value), {},
       [](const FakeLife&) { EXPECT_EQ(M::allTowerDefBuffValue, 2); }},
      {"BuffDefNeverBelowZero", ByVal(T::TowerBuffDef, {-0.5f}, MT::percentage), {},
       [](const FakeLife&) { EXPECT_EQ(M::allTowerDefBuffModifier, 0); }},
      {"Critical", MakePerk(T::TowerCritical, {0.1f, 0.5f}), {},
       [](const FakeLife&) {
         // The first entry is the chance and the second the damage modifier; no modifier kind is
         // consulted for the split.
         EXPECT_FLOAT_EQ(M::allTowerCriticalChance, 0.1f);
         EXPECT_FLOAT_EQ(M::allTowerCriticalDmgModifier, 0.5f);
       }},
      {"CriticalChance", MakePerk(T::TowerCriticalChance, {0.2f}), {},
       [](const FakeLife&) { EXPECT_FLOAT_EQ(M::allTowerCriticalChance, 0.2f); }},
      {"CriticalDamageValue", ByVal(T::TowerCriticalDamage, {4.5f}, MT::value), {},
       [](const FakeLife&) { EXPECT_EQ(M::allTowerCriticalDmgValue, 4); }},
      {"CriticalDamagePercentage", ByVal(T::TowerCriticalDamage, {0.4f}, MT::percentage), {},
       [](const FakeLife&) { EXPECT_FLOAT_EQ(M::allTowerCriticalDmgModifier, 0.4f); }},
      {"AllCostValue", ByRsc(T::TowerAllCostReduction, {}, MT::value, {2.5f, 3.5f}), {},
       [](const FakeLife&) {
         // Each resource is rounded by itself, 2.5 to 2 and 3.5 to 4, and the list keeps one entry
         // per resource kind.
         EXPECT_EQ(M::allCostReductionValue, (Ints{2, 4}));
         EXPECT_EQ(M::allCostReductionModifier, (Floats{0, 0}));
       }},
      {"BuildCostPercentage", ByRsc(T::TowerBuildCostReduction, {}, MT::percentage, {0.1f, 0.2f}), {},
       [](const FakeLife&) {
         // Exact comparison of floats works here because adding 0.1f to a zero total leaves it
         // unchanged.
         EXPECT_EQ(M::buildCostReductionModifier, (Floats{0.1f, 0.2f}));
         // A build-only reduction must not spill into the total shared by building and upgrading.
         EXPECT_EQ(M::allCostReductionModifier, (Floats{0, 0}));
       }},
      {"UpgradeCostValue", ByRsc(T::TowerUpgradeCostReduction, {}, MT::value, {5, 0}), {},
       [](const FakeLife&) { EXPECT_EQ(M::upgradeCostReductionValue, (Ints{5, 0})); }},
      {"LifeCapValue", ByVal(T::LifeIncreaseCap, {2.5f}, MT::value), {},
       [](const FakeLife& l) { EXPECT_EQ(l.capRaises, (Ints{2})); }},
      {"LifeCapPercentage", ByVal(T::LifeIncreaseCap, {0.25f}, MT::percentage), {},
       [](const FakeLife& l) { EXPECT_EQ(l.capRaises, (Ints{10})); }},
      {"LifeBonusValue", ByVal(T::LifeBonus, {3.5f}, MT::value), {},
       [](const FakeLife& l) { EXPECT_EQ(l.gains, (Ints{4})); }},
      {"LifeBonusPercentage", ByVal(T::LifeBonus, {0.125f}, MT::percentage), {},
       [](const FakeLife& l) { EXPECT_EQ(l.gains, (Ints{2})); }},  // 2.5 of 20
      {"LifeBonusWaveCleared", MakePerk(T::LifeBonusWaveCleared, {0.5f, 4, 2}), {},
       [](const FakeLife&) {
         // The entries are chance, minimum and maximum, so 0.5, 4, 2 asks for a minimum of 4 that
         // is pulled down to 2.
         EXPECT_FLOAT_EQ(M::lifeBonusWaveClearChance, 0.5f);
         EXPECT_EQ(M::lifeBonusWaveClearMin, 2);  // never above the maximum
         EXPECT_EQ(M::lifeBonusWaveClearMax, 2);
       }},
      {"LifeRegen", MakePerk(T::LifeRegen, {1, 1, 1}), {},
       [](const FakeLife& l) { EXPECT_TRUE(l.gains.empty()); }},  // the first tick waits
      {"ResourceBonus", MakePerk(T::ResourceBonus, {}, {2.5f, 1}), {},
       [](const FakeLife&) {
         // The level starts with 200 of the first resource and 50 of the second, so 2.5 and 1 end
         // as 202 and 51.
         EXPECT_EQ(ResourceManager::GetResourceVal(0), 202);
         EXPECT_EQ(ResourceManager::GetResourceVal(1), 51);
       }},
      {"ResourceGeneration", MakePerk(T::ResourceGeneration, {1, 1}, {1, 1}), {},
       [](const FakeLife&) { EXPECT_EQ(ResourceManager::GetResourceVal(0), 200); }},  // the first payout waits
      {"ResourceGainPercentage", ByRsc(T::ResourceGain, {0.4f}, MT::percentage, {0.5f, 0}), {},
       [](const FakeLife&) {
         // The chance comes from value and the amounts from rsc. The percentage kind fills
         // modifier and leaves value as a zero list of the same length.
         EXPECT_FLOAT_EQ(G::rscGain.chance, 0.4f);
         EXPECT_EQ(G::rscGain.modifier, (Floats{0.5f, 0}));
         EXPECT_EQ(G::rscGain.value, (Ints{0, 0}));
       }},
      {"ResourceGainCreepValue", ByRsc(T::ResourceGainCreepKilled, {1}, MT::value, {2.5f, 1}), {},
       [](const FakeLife&) {
         EXPECT_EQ(G::rscGainCreep.chance, 1);
         EXPECT_EQ(G::rscGainCreep.value, (Ints{2, 1}));
         // Each source of income has its own record, so a perk for killed creeps must leave the
         // general one without a chance.
         EXPECT_EQ(G::rscGain.chance, 0);
       }},
      {"ResourceGainWave", ByRsc(T::ResourceGainWaveCleared, {0.5f}, MT::value, {3, 0}), {},
       [](const FakeLife&) {
         EXPECT_FLOAT_EQ(G::rscGainWave.chance, 0.5f);
         EXPECT_EQ(G::rscGainWave.value, (Ints{3, 0}));
       }},
      {"ResourceGainTower", ByRsc(T::ResourceGainResourceTower, {0.5f}, MT::percentage, {0, 0.5f}), {},
       [](const FakeLife&) {
         EXPECT_FLOAT_EQ(G::rscGainTower.chance, 0.5f);
         EXPECT_EQ(G::rscGainTower.modifier, (Floats{0, 0.5f}));
       }},
      {"SpecificLevelBonus", ForTower(T::SpecificTowerLevelBonus, {2.9f}, MT::percentage), {},
       [](const FakeLife&) {
         // Rounding would turn 2.9 into 3, so this row tells the truncating getter apart from the
         // rounded all-tower bonus.
         EXPECT_EQ(M::GetTowerLevelBonus(2), 2);  // always a value, truncated when read
         EXPECT_EQ(M::GetTowerLevelBonus(3), 0);
       }},
      {"SpecificHP", ForTower(T::SpecificTowerBuffHP, {30}), {"HP"},
       [](const FakeLife&) {
         EXPECT_EQ(M::GetTowerBuffHPVal(2), 30);
         EXPECT_EQ(M::GetTowerBuffHPMod(2), 0);
         // Another tower's record reads as zero, which shows the perk is stored under its tower
         // ID.
         EXPECT_EQ(M::GetTowerBuffHPVal(1), 0);
       }},
      {"SpecificAttack", ForTower(T::SpecificTowerBuffAttack, {0.5f}, MT::percentage), {"att"},
       [](const FakeLife&) { EXPECT_FLOAT_EQ(M::GetTowerBuffAttMod(2), 0.5f); }},
      {"SpecificDef", ForTower(T::SpecificTowerBuffDef, {1.5f}), {"def"},
       [](const FakeLife&) { EXPECT_FLOAT_EQ(M::GetTowerBuffDefVal(2), 1.5f); }},
      {"SpecificRange", ForTower(T::SpecificTowerBuffRange, {0.2f}, MT::percentage), {"range"},
       [](const FakeLife&) { EXPECT_FLOAT_EQ(M::GetTowerRangeExMod(2), 0.2f); }},
      {"SpecificCritical", ForTower(T::SpecificTowerCritical, {0.1f, 0.5f}), {"crit"},
       [](const FakeLife&) {
         EXPECT_FLOAT_EQ(M::GetTowerCritChance(2), 0.1f);
         EXPECT_FLOAT_EQ(M::GetTowerCritDamageMod(2), 0.5f);
         // The row leaves the kind at value, yet the second entry lands in the percentage total,
         // so the flat one has to stay zero.
         EXPECT_EQ(M::GetTowerCritDamageVal(2), 0);
       }},
      {"SpecificCriticalChance", ForTower(T::SpecificTowerCriticalChance, {0.3f}), {"critChance"},
       [](const FakeLife&) { EXPECT_FLOAT_EQ(M::GetTowerCritChance(2), 0.3f); }},
      {"SpecificCriticalDamage", ForTower(T::SpecificTowerCriticalDamage, {6}), {"critDamage"},
       [](const FakeLife&) { EXPECT_EQ(M::GetTowerCritDamageVal(2), 6); }},
      {"SpecificAllCost", ForCost(T::SpecificTowerAllCostReduction, {0.1f, 0.2f}, MT::percentage), {"upgradeCost"},
       [](const FakeLife&) {
         // One perk fills both the build and the upgrade lists, but the only event it raises is
         // upgradeCost. A listener to buildCost hears nothing of it.
         EXPECT_EQ(M::GetTowerBuildCostReducMod(2), (Floats{0.1f, 0.2f}));
         EXPECT_EQ(M::GetTowerUpgradeCostReducMod(2), (Floats{0.1f, 0.2f}));
         EXPECT_EQ(M::GetTowerBuildCostReducVal(2), (Floats{0, 0}));
       }},
      {"SpecificBuildCost", ForCost(T::SpecificTowerBuildCostReduction, {5, 1}, MT::value), {"buildCost"},
       [](const FakeLife&) {
         // Per-tower reductions are read back as floats, unlike the all-tower flat ones, which are
         // whole numbers.
         EXPECT_EQ(M::GetTowerBuildCostReducVal(2), (Floats{5, 1}));
         EXPECT_EQ(M::GetTowerUpgradeCostReducVal(2), (Floats{0, 0}));
       }},
      {"SpecificUpgradeCost", ForCost(T::SpecificTowerUpgradeCostReduction, {0.5f, 0}, MT::percentage),
       {"upgradeCost"}, [](const FakeLife&) { EXPECT_EQ(M::GetTowerUpgradeCostReducMod(2), (Floats{0.5f, 0})); }},
      {"SpecificStun", ForTower(T::SpecificTowerStun, {0.1f, 1}, MT::percentage), {"stun"},
       [](const FakeLife&) { EXPECT_EQ(M::GetTowerStun(2), (Floats{0.1f, 1})); }},
      {"SpecificSlow", ForTower(T::SpecificTowerSlow, {2, 0.3f}), {"slow"},
       [](const FakeLife&) { EXPECT_EQ(M::GetTowerSlow(2), (Floats{2, 0.3f})); }},
      {"EnergyRateValue", ByRsc(T::EnergyRegenRate, {0.5f}, MT::value), {},
       [](const FakeLife&) { EXPECT_FLOAT_EQ(A::energyRateValue, 0.5f); }},
      {"EnergyRatePercentage", ByRsc(T::EnergyRegenRate, {0.5f}, MT::percentage), {},
       [](const FakeLife&) { EXPECT_FLOAT_EQ(A::energyRateModifier, 1.5f); }},
      {"EnergyCapValue", ByRsc(T::EnergyIncreaseCap, {20}, MT::value), {},
       [](const FakeLife&) { EXPECT_EQ(A::energyCapValue, 20); }},
      {"EnergyCapPercentage", ByRsc(T::EnergyIncreaseCap, {0.2f}, MT::percentage), {},
       [](const FakeLife&) { EXPECT_FLOAT_EQ(A::energyCapModifier, 1.2f); }},
      {"EnergyCostPercentage", ByRsc(T::EnergyCostReduction, {-0.25f}, MT::percentage), {},
       [](const FakeLife&) { EXPECT_FLOAT_EQ(A::energyCostModifier, 0.75f); }},
      {"EnergyCostValue", ByRsc(T::EnergyCostReduction, {-5}, MT::value), {},
       [](const FakeLife&) { EXPECT_EQ(A::energyCostValue, -5); }},
      {"EnergyCreepKilled", ByRsc(T::EnergyGainCreepKilled, {3, 0.5f}, MT::value), {},
       [](const FakeLife&) {
         // The energy gains put the amount first and the chance second, the reverse of the
         // critical perks: 3 is the gain and 0.5 the chance.
         EXPECT_FLOAT_EQ(A::energyGainCreepKilledChance, 0.5f);
         EXPECT_EQ(A::energyGainCreepKilledVal, 3);
         EXPECT_EQ(A::energyGainCreepKilledMod, 0);
       }},
      {"EnergyWaveCleared", ByRsc(T::EnergyGainWaveCleared, {0.1f, 1}, MT::percentage), {},
       [](const FakeLife&) {
         // Same order as for killed creeps: 0.1 is the modifier and 1 the chance, which makes the
         // gain certain.
         EXPECT_EQ(A::energyGainWaveClearedChance, 1);
         EXPECT_FLOAT_EQ(A::energyGainWaveClearedMod, 0.1f);
         EXPECT_EQ(A::energyGainWaveClearedVal, 0);
       }},
      {"TypeAboveTheLast", With(MakePerk(T::TowerBuildLevelBonus, {5}), [](Perk& p) { p.type = _PerkType{42}; }), {},
       [](const FakeLife&) { EXPECT_EQ(M::allTowerLevelBonus, 0); }},
  };
}

class PerkEffectTest : public PerkTest, public ::testing::WithParamInterface<EffectCase> {};

// Runs one row from set-up to check. No frame passes after the unlock, which is why the
// regeneration and generation rows still see no payout.
TEST_P(PerkEffectTest, OneApplication) {
  // Tower 7 is held back from the build list so that the TowerUnlockNew row has something to add.
  Manager([](BuildManager& m) { m.towerAvaiList = {TowerAvailability{7, false}}; });
  FakeLife* l = Life();
  l->cap = 40;
  Perks();
  // The percentage rows check absolute results, such as 1 + 0.5 = 1.5 for the rate and 1 - 0.25 =
  // 0.75 for the cost, so a figure left over from another test has to stop the run here.
  const float rate = A::energyRateModifier, cap = A::energyCapModifier, cost = A::energyCostModifier;
  ASSERT_EQ(rate, 1);  // the ability manager's neutral figures, which the cases add to
  ASSERT_EQ(cap, 1);
  ASSERT_EQ(cost, 1);
  // Created after the manager has started, so events from its start-up cannot enter the log.
  EventLog events;
  // The table's row is const, so the unlock works on a copy.
  Perk perk = GetParam().perk;
  // Called directly, this skips the availability and cost checks that PerkManager::Unlock makes
  // first.
  PerkManager::UnlockPerk(perk);
  // Each application counts one point, even that of a type above the last, which changes nothing
  // else.
  EXPECT_EQ(PerkManager::perkPoint, 1);
  EXPECT_EQ(events.names, GetParam().events);
  GetParam().check(*l);
}

INSTANTIATE_TEST_SUITE_P(Types, PerkEffectTest, ::testing::ValuesIn(EffectCases()),
                         [](const ::testing::TestParamInfo<EffectCase>& i) { return std::string(i.param.name); });

// Every type number of the catalogue has a case above.
TEST(PerkEffectCases, CoverEveryType) {
  // One flag per type number, set when a row uses that type.
  std::vector<bool> seen(kPerkTypeCount, false);
  // The row with type 42 would index past the end of seen, so the bound check below leaves it out.
  for (const EffectCase& c : EffectCases())
    if (c.perk.TypeNumber() < kPerkTypeCount) seen[static_cast<size_t>(c.perk.TypeNumber())] = true;
  // Stops at 38 because the ability perks, 39 to 41, need a running ability manager and are tried
  // in the unlock suite.
  for (int t = 0; t < 39; ++t) {
    // An expectation rather than an assertion, so one run names each missing type.
    EXPECT_TRUE(seen[static_cast<size_t>(t)]) << "type " << t;
  }
}

}  // namespace
}  // namespace rd::test
