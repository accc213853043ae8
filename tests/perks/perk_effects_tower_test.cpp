// What a perk does to real towers of the shipped Cannon template: a tower
// standing when the perk comes (it hears the tower events) and one built
// after it (it reads the perk tables through the installed lookup) must both
// end with the figure the perk promises.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "perks/perk_test_support.h"
#include "platform/core/rounding.h"

namespace rd::test {
namespace {

using T = _PerkType;
using MT = _ModifierType;
using Floats = std::vector<float>;

// The tower ID the perks below use to name the Cannon; perks limited to one tower take effect only
// where it matches.
constexpr int kCannon = 0;

// One row of the table: a perk, a reader that takes one figure from a tower, and a function that
// turns the figure from before the perk into the one expected after it.
struct TowerCase {
  const char* name;
  Perk perk;
  std::function<float(UnitTower&)> figure;
  std::function<float(float before)> after;
};

Perk Specific(T type, Floats v, MT mod = MT::value) {
  Perk p = MakePerk(type, std::move(v));
  p.towerID = kCannon;
  p.modTypeVal = mod;
  return p;
}
// Cost perks carry their amounts in the resource list and use the resource modifier type, so the
// value list stays empty.
Perk Cost(T type, Floats r, MT mod) {
  Perk p = MakePerk(type, {}, std::move(r));
  p.towerID = kCannon;
  p.modTypeRsc = mod;
  return p;
}
Perk All(T type, Floats v, MT mod = MT::value) {
  Perk p = MakePerk(type, std::move(v));
  p.modTypeVal = mod;
  return p;
}

float HP(UnitTower& t) { return t.GetFullHP(); }
float DamageMin(UnitTower& t) { return t.GetDamageMin(); }
float Range(UnitTower& t) { return t.GetRange(); }
float CritChance(UnitTower& t) { return t.GetCriticalChance(); }
float CritModifier(UnitTower& t) { return t.GetCriticalModifier(); }
float StunChance(UnitTower& t) { return t.stun.chance; }
float StunDuration(UnitTower& t) { return t.stun.duration; }
float SlowDuration(UnitTower& t) { return t.slow.duration; }
float SlowFactor(UnitTower& t) { return t.slow.slowFactor; }
// Defence is measured by its effect on a hit of 100: a flat 5 shows as 5 less damage, and 0.25 as
// a percentage lets 75 through.
float DamageTaken(UnitTower& t) { return t.CalculateDamage(100, 0); }
float UpgradeGold(UnitTower& t) { return static_cast<float>(t.GetCost().at(0)); }

// The amount is captured by value, so the returned function stays valid after this call has ended.
auto Plus(float d) {
  return [d](float before) { return before + d; };
}
auto Times(float f) {
  return [f](float before) { return before * f; };
}

// Most rows give the change relative to the figure before the perk. SpecificHPOtherTower names
// tower 1 and expects no change on the Cannon. AllHPRounded adds 10.5 but expects 10, because the
// half rounds to the even number. The percentage rows for attack and upgrade cost expect fixed
// steps of 4.5 and -9, which hold only for the Cannon's present figures, so a change to the
// template's damage or price means changing them too.
std::vector<TowerCase> TowerCases() {
  return {
      {"SpecificHP", Specific(T::SpecificTowerBuffHP, {50}), HP, Plus(50)},
      {"SpecificHPOtherTower", [] { Perk p = Specific(T::SpecificTowerBuffHP, {50}); p.towerID = 1; return p; }(), HP,
       Plus(0)},
      {"SpecificHPPercentage", Specific(T::SpecificTowerBuffHP, {0.5f}, MT::percentage), HP, Times(1.5f)},
      {"AllHPRounded", All(T::TowerBuffHP, {10.5f}), HP, Plus(10)},
      {"AllHPPercentage", All(T::TowerBuffHP, {0.5f}, MT::percentage), HP, Times(1.5f)},
      {"SpecificAttack", Specific(T::SpecificTowerBuffAttack, {5}), DamageMin, Plus(5)},
      {"SpecificAttackPercentage", Specific(T::SpecificTowerBuffAttack, {0.5f}, MT::percentage), DamageMin, Plus(4.5f)},
      {"AllAttack", All(T::TowerBuffAttack, {3}), DamageMin, Plus(3)},
      {"SpecificRange", Specific(T::SpecificTowerBuffRange, {2}), Range, Plus(2)},
      {"SpecificCriticalChance", Specific(T::SpecificTowerCritical, {0.1f, 0.5f}), CritChance, Plus(0.1f)},
      {"SpecificCriticalDamage", Specific(T::SpecificTowerCritical, {0.1f, 0.5f}), CritModifier, Plus(0.5f)},
      {"SpecificChance", Specific(T::SpecificTowerCriticalChance, {0.2f}), CritChance, Plus(0.2f)},
      {"SpecificCritModifier", Specific(T::SpecificTowerCriticalDamage, {0.3f}, MT::percentage), CritModifier,
       Plus(0.3f)},
      {"SpecificCritBonus", Specific(T::SpecificTowerCriticalDamage, {4}),
       [](UnitTower& t) { return t.GetCriticalBonus(); }, Plus(4)},
      {"AllCritical", All(T::TowerCritical, {0.1f, 0.5f}), CritModifier, Plus(0.5f)},
      {"StunChance", Specific(T::SpecificTowerStun, {0.1f, 1}), StunChance, Plus(0.1f)},
      {"StunDuration", Specific(T::SpecificTowerStun, {0.1f, 1}), StunDuration, Plus(1)},
      {"SlowDuration", Specific(T::SpecificTowerSlow, {2, 0.3f}), SlowDuration, Plus(2)},
      {"SlowFactor", Specific(T::SpecificTowerSlow, {2, 0.3f}), SlowFactor, Plus(0.3f)},
      {"SpecificDefence", Specific(T::SpecificTowerBuffDef, {5}), DamageTaken, Plus(-5)},
      {"SpecificDefencePercentage", Specific(T::SpecificTowerBuffDef, {0.25f}, MT::percentage), DamageTaken,
       Times(0.75f)},
      {"AllDefence", All(T::TowerBuffDef, {0.25f}, MT::percentage), DamageTaken, Times(0.75f)},
      {"UpgradeCostValue", Cost(T::SpecificTowerUpgradeCostReduction, {5, 0}, MT::value), UpgradeGold, Plus(-5)},
      {"UpgradeCostPercentage", Cost(T::SpecificTowerUpgradeCostReduction, {0.2f, 0}, MT::percentage), UpgradeGold,
       Plus(-9)},
      {"OwnAllCostUpgrade", Cost(T::SpecificTowerAllCostReduction, {5, 0}, MT::value), UpgradeGold, Plus(-5)},
      {"OwnAllCostUpgradePercentage", Cost(T::SpecificTowerAllCostReduction, {0.2f, 0}, MT::percentage), UpgradeGold,
       Plus(-9)},
      {"AllUpgradeCost", MakePerk(T::TowerUpgradeCostReduction, {}, {10, 0}), UpgradeGold, Plus(-10)},
  };
}

class TowerPerkTest : public PerkTest, public ::testing::WithParamInterface<TowerCase> {
 protected:
  void SetUp() override {
    // Enough of the first resource that no build or upgrade in these cases is refused for its
    // price.
    resources->resources->at(0).value = 10000;
    Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
    Manager([&](BuildManager& m) { m.platforms = {slab}; });
    Perks();
    PastLoad();
  }

  // Builds a Cannon at a world position, or returns null when the spot is not available or the
  // build call answers with an error text. CheckBuildPoint has to come first, since the build call
  // is given only the template and relies on the point chosen there. One frame then runs before
  // the tower is handed back.
  UnitTower* Build(glm::vec3 at) {
    if (BuildManager::CheckBuildPoint(Screen(at)) != _TileStatus::Available) return nullptr;
    if (!BuildManager::BuildTowerPointNBuild(*Template("Cannon")).empty()) return nullptr;
    UnitTower* t = BuildManager::LastBuiltTower();
    engine.RunFrame();
    return t;
  }
};

// The figure is read from the standing tower before the unlock, and the expected value is worked
// out from it. The second tower is built only after the unlock, so it can get the perk only from
// the tables, not from the event.
TEST_P(TowerPerkTest, StandingAndNewTowersAgree) {
  UnitTower* standing = Build(glm::vec3(-1.4f, 0.1f, -1.4f));
  ASSERT_NE(standing, nullptr);
  const float before = GetParam().figure(*standing);
  // GetParam returns a const reference, so the perk is copied into a local before it is unlocked.
  Perk perk = GetParam().perk;
  PerkManager::UnlockPerk(perk);
  UnitTower* fresh = Build(glm::vec3(1.4f, 0.1f, 1.4f));
  ASSERT_NE(fresh, nullptr);
  const float expected = GetParam().after(before);
  EXPECT_NEAR(GetParam().figure(*standing), expected, 1e-4f) << "standing";
  EXPECT_NEAR(GetParam().figure(*fresh), expected, 1e-4f) << "built after";
}

// The level's records hold no perk part: an upgrade must not take the
// tower's away with the record it copies. One tower is upgraded before the
// perk, the other after it; both end at level 2 with the perk.
TEST_P(TowerPerkTest, UpgradeKeepsWhatThePerkGave) {
  UnitTower* early = Build(glm::vec3(-1.4f, 0.1f, -1.4f));
  UnitTower* late = Build(glm::vec3(1.4f, 0.1f, 1.4f));
  ASSERT_NE(early, nullptr);
  ASSERT_NE(late, nullptr);
  // Leaves time for construction to end before the upgrade is asked for. An empty string from
  // Upgrade means it was accepted, and the level is checked only after another second.
  RunSeconds(1);
  ASSERT_EQ(early->Upgrade(), "");
  RunSeconds(1);
  ASSERT_EQ(early->GetLevel(), 2);
  Perk perk = GetParam().perk;
  PerkManager::UnlockPerk(perk);
  ASSERT_EQ(late->Upgrade(), "");
  RunSeconds(1);
  ASSERT_EQ(late->GetLevel(), 2);
  // Level 2 has base figures of its own, so the two towers are compared with each other and not
  // with the row's expected change, which starts from level 1.
  EXPECT_NEAR(GetParam().figure(*late), GetParam().figure(*early), 1e-4f);
}

// Each row runs through both parameterized tests. Its name becomes part of the test's name, so
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Figures, TowerPerkTest, ::testing::ValuesIn(TowerCases()),
                         [](const ::testing::TestParamInfo<TowerCase>& i) { return std::string(i.param.name); });

TEST_F(PerkTest, BuildPriceFollowsEveryReduction) {
  Manager();
  Perks();
  UnitTower& cannon = *Template("Cannon");
  UnitTower& rack = *Template("MissileRack");
  // Both prices are read before any perk is unlocked, because GetCost on the template follows the
  // reductions at once.
  const int cannonGold = cannon.GetCost().at(0);
  const int rackGold = rack.GetCost().at(0);
  Perk all = MakePerk(T::TowerAllCostReduction, {}, {0.5f, 0});
  all.modTypeRsc = MT::percentage;
  Perk own = MakePerk(T::SpecificTowerBuildCostReduction, {}, {5, 0});
  own.towerID = kCannon;
  Perk upgradeOnly = MakePerk(T::TowerUpgradeCostReduction, {}, {7, 0});
  for (Perk* p : {&all, &own, &upgradeOnly}) PerkManager::UnlockPerk(*p);
  // The percentage is taken and rounded first, then the flat part comes off. A price of 45, for
  // example, would give 22.5, rounded to 22, and then 17. The upgrade-only reduction of 7 must not
  // show in a build price.
  EXPECT_EQ(cannon.GetCost().at(0), RoundHalfEven(cannonGold * 0.5) - 5);
  EXPECT_EQ(rack.GetCost().at(0), RoundHalfEven(rackGold * 0.5));
}

TEST_F(PerkTest, LevelBonusBuildsAtAHigherLevelWithinTheCap) {
  resources->resources->at(0).value = 10000;
  Object* slab = Slab(glm::vec3(0), glm::vec2(4.5f, 4.5f));
  Manager([&](BuildManager& m) { m.platforms = {slab}; });
  Perks();
  PastLoad();
  Perk all = MakePerk(T::TowerBuildLevelBonus, {1});
  PerkManager::UnlockPerk(all);
  ASSERT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(-1.4f, 0.1f, -1.4f))), _TileStatus::Available);
  ASSERT_EQ(BuildManager::BuildTowerPointNBuild(*Template("Cannon")), "");
  // Straight after the build call the tower still reports level 1; the bonus level shows once time
  // has passed.
  EXPECT_EQ(BuildManager::LastBuiltTower()->GetLevel(), 1);
  RunSeconds(2);
  EXPECT_EQ(BuildManager::LastBuiltTower()->GetLevel(), 2);

  // This adds to the bonus of 1 already unlocked, so 1 + 1 + 5 would reach level 7 if nothing held
  // it at 3.
  Perk own = MakePerk(T::SpecificTowerLevelBonus, {5});
  own.towerID = kCannon;
  PerkManager::UnlockPerk(own);
  ASSERT_EQ(BuildManager::CheckBuildPoint(Screen(glm::vec3(1.4f, 0.1f, 1.4f))), _TileStatus::Available);
  ASSERT_EQ(BuildManager::BuildTowerPointNBuild(*Template("Cannon")), "");
  RunSeconds(2);
  EXPECT_EQ(BuildManager::LastBuiltTower()->GetLevel(), 3);  // the cap
}

}  // namespace
}  // namespace rd::test
