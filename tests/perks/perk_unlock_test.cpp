// Unlocking through the manager: the availability codes and the cost check
// refuse without changing anything, a success applies, then marks and
// spends, then announces; the perks a level grants apply at its start for
// nothing; the ability perks go through the level's ability manager.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability_manager.h"
#include "level/services/audio_manager.h"
#include "perks/perk_test_support.h"

namespace rd::test {
namespace {

using T = _PerkType;
using Ints = std::vector<int>;

// Each perk made here adds 1 to allTowerLevelBonus, so that total tells how many of them were
// applied.
Perk Bonus(const char* name, Ints costs = {0, 0}) {
  Perk p = MakePerk(T::TowerBuildLevelBonus, {1});
  p.name = name;
  p.costs = std::move(costs);
  return p;
}

class PerkUnlockingTest : public PerkTest {
 protected:
  void Unlocked(const std::string& name) { announced.push_back(name); }
  // Index 1 is the second resource kind, which the PerkTest constructor adds with 50.
  int Gem() const { return ResourceManager::GetResourceVal(1); }
  std::vector<std::string> announced;
  // Listening starts with the fixture, before a test calls Perks(), so announcements made during
  // the manager's start would be caught too. It stands after announced so that it is destroyed
  // first.
  Subscription sub = PerkManager::onPerkUnlockedE.Subscribe([this](const std::string& n) { Unlocked(n); });
};

struct Refusal {
  const char* name;
  std::function<void(std::vector<Perk>&)> set;  // on a catalogue of two free perks; perk 1 is tried
  // The expected IsAvailable() result; 0 means the perk is available and it is the cost check that
  // refuses.
  int code;
};

class PerkRefusalTest : public PerkUnlockingTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PerkRefusalTest, RefusedUnlockChangesNothing) {
  // The manager has to start first, since Catalogue() replaces the list on the running one.
  Perks();
  std::vector<Perk> catalogue{Bonus("first"), Bonus("second")};
  GetParam().set(catalogue);
  Catalogue(catalogue);
  // The TooDear row has code 0 and goes straight to the unlock, where its price is what fails.
  if (GetParam().code > 0) {
    EXPECT_EQ(PerkManager::GetPerk(1)->IsAvailable(), GetParam().code);
  }
  EXPECT_FALSE(PerkManager::Unlock(1));
  EXPECT_EQ(PerkManager::perkPoint, 0);
  EXPECT_EQ(PerkManager::allTowerLevelBonus, 0);
  EXPECT_FALSE(PerkManager::GetPerk(1)->unlocked);
  // In the TooDear row 10 gold could be paid but 51 gems could not, so this also shows that
  // nothing is spent in part.
  EXPECT_EQ(Gold(), 200);
  EXPECT_EQ(Gem(), 50);
  EXPECT_TRUE(announced.empty());
}

// Each row breaks one condition only: the other perk is still locked, position 5 lies outside a
// catalogue of two, the wave or perk count is too low, or the price is one gem over the 50 held.
INSTANTIATE_TEST_SUITE_P(
    Codes, PerkRefusalTest,
    ::testing::Values(Refusal{"PrereqLocked", [](std::vector<Perk>& c) { c[1].prereq = {0}; }, 1},
                      Refusal{"PrereqOutsideCatalogue", [](std::vector<Perk>& c) { c[1].prereq = {5}; }, 1},
                      Refusal{"BelowWaveMin", [](std::vector<Perk>& c) { c[1].waveMin = 3; }, 2},
                      Refusal{"BelowPerkMin", [](std::vector<Perk>& c) { c[1].perkMin = 1; }, 3},
                      Refusal{"TooDear", [](std::vector<Perk>& c) { c[1].costs = {10, 51}; }, 0}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST_F(PerkUnlockingTest, UnlockAppliesThenMarksSpendsAndAnnounces) {
  Perks();
  Perk hp = MakePerk(T::SpecificTowerBuffHP, {20});
  hp.name = "Thick Walls";
  hp.towerID = 0;
  hp.costs = {50, 5};
  Catalogue({hp});
  // Both start at values the checks below reject, so the test also fails if the event is never
  // raised.
  bool lockedWhenRaised = false;
  int goldWhenRaised = 0;
  // This event is raised while the effect is being applied, so the listener sees the state between
  // applying and paying: still locked, gold still 200, nothing announced.
  Subscription s = TowerPerkEvents::onBuffTowerHPE.Subscribe([&](const TowerPerkChange&) {
    lockedWhenRaised = !PerkManager::GetPerk(0)->unlocked;
    goldWhenRaised = Gold();
    EXPECT_TRUE(announced.empty());
  });

  ASSERT_TRUE(PerkManager::Unlock(0));
  EXPECT_TRUE(lockedWhenRaised);
  EXPECT_EQ(goldWhenRaised, 200);
  EXPECT_TRUE(PerkManager::GetPerk(0)->unlocked);
  EXPECT_EQ(Gold(), 150);
  EXPECT_EQ(Gem(), 45);
  EXPECT_EQ(PerkManager::GetTowerBuffHPVal(0), 20);
  EXPECT_EQ(announced, (std::vector<std::string>{"Thick Walls"}));
}

TEST_F(PerkUnlockingTest, PrerequisiteMetOnceItsPerkIsUnlocked) {
  Perks();
  std::vector<Perk> c{Bonus("a"), Bonus("b"), Bonus("c")};
  // Prerequisites are positions in the catalogue, and one may point to a later entry.
  c[0].prereq = {2};
  Catalogue(c);
  EXPECT_FALSE(PerkManager::Unlock(0));
  ASSERT_TRUE(PerkManager::Unlock(2));
  EXPECT_TRUE(PerkManager::Unlock(0));
}

// Every application counts, a repeatable perk's each time.
TEST_F(PerkUnlockingTest, PerkMinCountsRepeatedApplications) {
  Perks();
  Perk again = Bonus("again", {10, 0});
  again.repeatable = true;
  Perk late = Bonus("late");
  late.perkMin = 3;
  Catalogue({again, late});
  // After one and two applications the count is still below perkMin 3, so the second perk is
  // refused each time.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PerkManager::Unlock(0));
    // A repeatable perk is never marked as unlocked, or the next round would be refused.
    EXPECT_FALSE(PerkManager::GetPerk(0)->unlocked);
    EXPECT_FALSE(PerkManager::Unlock(1)) << "after " << i + 1;
  }
  ASSERT_TRUE(PerkManager::Unlock(0));
  // Three applications at 10 gold each: 200 - 30 = 170.
  EXPECT_EQ(Gold(), 170);
  EXPECT_EQ(PerkManager::allTowerLevelBonus, 3);
  EXPECT_TRUE(PerkManager::Unlock(1));
  // Three repeats plus the late perk's own application.
  EXPECT_EQ(PerkManager::perkPoint, 4);
}

// The shipped catalogue's perk 1 adds a tenth to every tower's attack; the
// level grants it, and lists perk 0 as granted but not offered.
TEST_F(PerkUnlockingTest, GrantedPerksApplyAtTheStartForNothing) {
  Perk attack;
  // The level's entries carry only an ID and flags; the effect comes from the catalogue perk with
  // that ID.
  attack.ID = 1;
  attack.unlocked = true;
  Perk hidden;
  hidden.ID = 0;
  hidden.unlocked = true;
  hidden.enableInlvl = false;
  Perks({attack, hidden});
  // Stops the test before GetPerk(1) is dereferenced if the catalogue is too short.
  ASSERT_GT(PerkManager::GetTotalPerkCount(), 1);
  ASSERT_EQ(PerkManager::GetPerk(1)->type, T::TowerBuffAttack);
  EXPECT_FLOAT_EQ(PerkManager::allTowerAttackBuffModifier, 0.1f);
  EXPECT_EQ(PerkManager::allTowerHPBuffModifier, 0);
  // Only the offered perk was applied, so the hidden one, though marked as unlocked, adds no
  // point.
  EXPECT_EQ(PerkManager::perkPoint, 1);
  EXPECT_TRUE(PerkManager::GetPerk(1)->unlocked);
  EXPECT_EQ(Gold(), 200);
  EXPECT_EQ(Gem(), 50);
  EXPECT_TRUE(announced.empty());
  // The hidden perk 0 is passed over, and perk 1 is returned even though it is already unlocked.
  EXPECT_EQ(PerkManager::GetFirstAvailabelID(), 1);
}

// A restarted level applies its granted perks to neutral totals, not on top
// of the last attempt's.
TEST_F(PerkUnlockingTest, GrantedPerksApplyOnceAfterARestart) {
  Perk attack;
  attack.ID = 1;
  attack.unlocked = true;
  Perks({attack});
  ASSERT_FLOAT_EQ(PerkManager::allTowerAttackBuffModifier, 0.1f);
  // Must come before the second Perks() call, which overwrites the pointer to the first manager.
  engine.Destroy(&perks->object());
  engine.RunFrame();
  Perks({attack});
  // Totals carried over from the first manager would give 0.2 here and a perkPoint of 2.
  EXPECT_FLOAT_EQ(PerkManager::allTowerAttackBuffModifier, 0.1f);
  EXPECT_EQ(PerkManager::perkPoint, 1);
}

TEST_F(PerkUnlockingTest, UnlocksReachTheAudioManagerWhileActive) {
  Object* audio = engine.CreateObject("AudioManager");
  audio->AddComponent<AudioManager>();
  Perks();
  Catalogue({Bonus("heard")});
  ASSERT_EQ(PerkManager::onPerkUnlockedE.ListenerCount(), 2u);  // this suite and the manager
  // The count falls when the perk manager is switched off, so the second listener is its own and
  // lasts only while it is active.
  perks->object().SetActive(false);
  EXPECT_EQ(PerkManager::onPerkUnlockedE.ListenerCount(), 1u);
}

// ---- abilities -------------------------------------------------------------------

class PerkAbilityTest : public PerkUnlockingTest {
 protected:
  // The shipped catalogue with the levels' offer: 0-6, not 7 and 8.
  void SetUp() override {
    Object* o = engine.CreateObject("AbilityManager");
    // Kept inactive until its list is filled, so that its start already sees the settings.
    o->SetActive(false);
    AbilityManager* m = o->AddComponent<AbilityManager>();
    for (int id = 0; id <= 8; ++id) {
      Ability a;
      a.ID = id;
      a.enableInlvl = id < 7;
      m->allAbilityList.push_back(a);
    }
    o->SetActive(true);
    engine.RunFrame();
    Perks();
  }
  // Gives the IDs in list order, so the tests check an ability's place as well as its presence.
  static std::vector<int> Offered() {
    std::vector<int> ids;
    for (const Ability* a : AbilityManager::GetActiveAbilityList()) ids.push_back(a->ID);
    return ids;
  }
  int newAbility = 0;
  Subscription s = PerkManager::onNewAbilityE.Subscribe([this](const Perk&) { ++newAbility; });
};

TEST_F(PerkAbilityTest, NewAbilityIsOfferedAndAnnounced) {
  ASSERT_EQ(Offered(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  Perk p = MakePerk(T::AbilityUnlockNew);
  p.abilityID = 7;
  PerkManager::UnlockPerk(p);
  // A newly unlocked ability goes to the end of the offer.
  EXPECT_EQ(Offered(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(newAbility, 1);

  Perk unknown = MakePerk(T::AbilityUnlockNew);
  // No ability has this ID, so the perk announces nothing and the counter stays at 1.
  unknown.abilityID = 42;
  PerkManager::UnlockPerk(unknown);
  EXPECT_EQ(newAbility, 1);
}

TEST_F(PerkAbilityTest, ReplacingAbilityTakesTheOldOnesPlace) {
  Perk p = MakePerk(T::AbilityUnlockNew);
  // With this switch on, abilitySID names the ability to be replaced: 8 takes the place of 0 and
  // the others keep their order.
  p.enableAbilityS = true;
  p.abilitySID = 0;
  p.abilityID = 8;
  PerkManager::UnlockPerk(p);
  EXPECT_EQ(Offered(), (std::vector<int>{8, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(newAbility, 1);
}

TEST_F(PerkAbilityTest, CostAndCooldownPerksChangeTheirGroupOnly) {
  // The starting figures come from the shipped abilities, so they are read first and the results
  // compared with them.
  const float cost0 = AbilityManager::GetMatchingAbility(0)->energy;
  const float cost1 = AbilityManager::GetMatchingAbility(1)->energy;
  const float cd2 = AbilityManager::GetMatchingAbility(2)->cdDuration;
  // A positive 5 lowers the ability's cost, whereas the EnergyCostReduction rows use negative
  // amounts.
  Perk cheaper = MakePerk(T::AbilityCost, {5});
  cheaper.abilityGroup = {0};
  Perk faster = MakePerk(T::AbililyCooldown, {0.5f});
  faster.modTypeVal = _ModifierType::percentage;
  faster.abilityGroup = {2};
  PerkManager::UnlockPerk(cheaper);
  PerkManager::UnlockPerk(faster);
  EXPECT_FLOAT_EQ(AbilityManager::GetMatchingAbility(0)->energy, cost0 - 5);
  // Ability 1 is in neither group and must keep its cost.
  EXPECT_FLOAT_EQ(AbilityManager::GetMatchingAbility(1)->energy, cost1);
  EXPECT_FLOAT_EQ(AbilityManager::GetMatchingAbility(2)->cdDuration, cd2 * 0.5f);
}

TEST_F(PerkAbilityTest, EnergyCapPerkRaisesTheCapAtOnce) {
  const float before = AbilityManager::GetMaximumEnergy();
  Perk p = MakePerk(T::EnergyIncreaseCap, {0.5f});
  // Energy perks take their kind from modTypeRsc; setting modTypeVal would not make this a
  // percentage.
  p.modTypeRsc = _ModifierType::percentage;
  PerkManager::UnlockPerk(p);
  // No frame runs after the unlock, so the cap has to follow the modifier directly: 1 + 0.5 = 1.5
  // times the old one.
  EXPECT_FLOAT_EQ(AbilityManager::GetMaximumEnergy(), before * 1.5f);
}

}  // namespace
}  // namespace rd::test
