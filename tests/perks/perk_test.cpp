// The perk record's own rules: what SetType sets for each kind, the list
// resizes, the cost check and spend through the level's resource facade,
// and the availability code read against a published perk manager's
// catalogue, the wave counter and the perk count.
#include "perks/perk.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/services/level_statics.h"
#include "perks/perk_manager.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "units/tower_level_hooks.h"
#include "waves/spawn_manager.h"

namespace rd {
namespace {

bool In(int t, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), t) != list.end(); }

// Written by kind, not per type, so a slip in the record's per-type table
// shows up here as a mismatch rather than being copied.
TEST(PerkTypeTest, SetTypeGivesEveryKindItsValueCountAndFields) {
  const std::initializer_list<int> tower = {0, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};
  const std::initializer_list<int> rsc = {8, 9, 10, 15, 16, 17, 18, 19, 20, 29, 30, 31};
  const std::initializer_list<int> modRsc = {8, 9, 10, 17, 18, 19, 20, 29, 30, 31};
  const std::initializer_list<int> modVal = {2, 3, 4, 7, 11, 12, 22, 23, 24, 25, 28, 35, 36, 37, 38, 40, 41};
  const std::initializer_list<int> none = {0, 8, 9, 10, 15, 29, 30, 31, 39};
  const std::initializer_list<int> two = {5, 16, 26, 32, 33, 37, 38};
  const std::initializer_list<int> three = {13, 14};
  for (int t = 0; t < kPerkTypeCount; ++t) {
    SCOPED_TRACE(EnumNames<_PerkType>::names[static_cast<size_t>(t)]);
    Perk p;
    p.value = {7, 8, 9, 10};
    p.enableAbilityS = true;
    p.abilitySID = 3;
    p.abilityGroup = {1, 2};
    p.SetType(static_cast<_PerkType>(t));
    const int count = In(t, none) ? 0 : In(t, two) ? 2 : In(t, three) ? 3 : 1;
    EXPECT_EQ(p.TypeNumber(), t);
    EXPECT_EQ(p.valueCount, count);
    ASSERT_EQ(p.value.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(p.value[static_cast<size_t>(i)], 7.0f + static_cast<float>(i));
    EXPECT_EQ(p.enableTower, In(t, tower));
    EXPECT_EQ(p.enableAbility, t == 39);
    EXPECT_EQ(p.enableAbilityGroup, t == 40 || t == 41);
    EXPECT_EQ(p.enableRsc, In(t, rsc));
    EXPECT_EQ(p.enableModTypeVal, In(t, modVal));
    EXPECT_EQ(p.enableModTypeRsc, In(t, modRsc));
    EXPECT_FALSE(p.enableAbilityS);
    EXPECT_EQ(p.abilitySID, -1);
    const std::vector<int> group = (t == 40 || t == 41) ? std::vector<int>{1, 2} : std::vector<int>{};
    EXPECT_EQ(p.abilityGroup, group);
  }
}

TEST(PerkTypeTest, AnUnknownKindKeepsItsNumbersAndOnlyDropsWhatNoKindUses) {
  Perk p;
  p.SetType(_PerkType::AbilityCost);
  p.abilityGroup = {4};
  p.enableAbilityGroup = false;  // as a file-read record has it
  p.value = {0.5f};
  p.valueCount = 1;
  p.abilitySID = 2;
  p.SetType(static_cast<_PerkType>(57));
  EXPECT_EQ(p.TypeNumber(), 57);
  EXPECT_EQ(p.valueCount, 1);
  EXPECT_EQ(p.value, std::vector<float>{0.5f});
  EXPECT_TRUE(p.abilityGroup.empty());
  EXPECT_EQ(p.abilitySID, -1);

  // With the replacing switch on, the replaced ability survives.
  Perk q;
  q.enableAbilityS = true;
  q.abilitySID = 0;
  q.SetType(static_cast<_PerkType>(42));
  EXPECT_EQ(q.abilitySID, 0);
  EXPECT_TRUE(q.enableAbilityS);
}

TEST(PerkListTest, ResizesKeepLeadingEntriesAndFillWithZero) {
  Perk p;
  p.value = {1, 2, 3};
  p.SetValueCount(2);
  EXPECT_EQ(p.value, (std::vector<float>{1, 2}));
  p.SetValueCount(4);
  EXPECT_EQ(p.value, (std::vector<float>{1, 2, 0, 0}));
  EXPECT_EQ(p.valueCount, 4);

  EXPECT_EQ(p.costs, std::vector<int>{0});
  p.costs = {40};
  p.UpdateCostListLength(2);
  EXPECT_EQ(p.costs, (std::vector<int>{40, 0}));
  p.UpdateCostListLength(1);
  EXPECT_EQ(p.costs, std::vector<int>{40});
  p.UpdateRscListLength(2);
  EXPECT_EQ(p.rsc, (std::vector<float>{0, 0}));
  // A negative length from a careless caller is an empty list, not a throw.
  p.UpdateRscListLength(-3);
  EXPECT_TRUE(p.rsc.empty());
}

TEST(PerkListTest, ResourceIsRequiredWhenSomeCostIsAboveZero) {
  struct Case {
    std::vector<int> costs;
    bool required;
  };
  const Case cases[] = {{{0}, false}, {{}, false}, {{0, 0}, false}, {{0, 5}, true}, {{-4, 0}, false}, {{1}, true}};
  for (const Case& c : cases) {
    Perk p;
    p.costs = c.costs;
    EXPECT_EQ(p.RequireResource(), c.required) << ::testing::PrintToString(c.costs);
  }
}

// A wallet standing in for the level controller: it checks and spends
// per resource kind and remembers every spend.
class Wallet final : public TowerLevelHooks {
 public:
  explicit Wallet(std::vector<int> have) : have(std::move(have)) { Install(this); }
  ~Wallet() override { Uninstall(this); }
  Wallet(const Wallet&) = delete;
  Wallet& operator=(const Wallet&) = delete;

  bool HaveSufficientResource(const std::vector<int>& cost) const override {
    for (size_t i = 0; i < cost.size(); ++i)
      if (i >= have.size() || have[i] < cost[i]) return false;
    return true;
  }
  void SpendResource(const std::vector<int>& cost) override {
    spends.push_back(cost);
    for (size_t i = 0; i < cost.size() && i < have.size(); ++i) have[i] -= cost[i];
  }

  std::vector<int> have;
  std::vector<std::vector<int>> spends;
};

TEST(PerkUnlockTest, CostsAreCheckedAgainstTheLevelsResources) {
  Wallet wallet({100, 2});
  Perk p;
  p.costs = {100, 2};
  EXPECT_TRUE(p.HaveSufficientResource());
  p.costs = {100, 3};
  EXPECT_FALSE(p.HaveSufficientResource());
  p.costs = {101, 0};
  EXPECT_FALSE(p.HaveSufficientResource());
}

TEST(PerkUnlockTest, UnlockMarksAndSpendsOnceButARepeatablePerkSpendsEveryTime) {
  Wallet wallet({500, 10});
  Perk once;
  once.costs = {120, 1};
  once.Unlock();
  EXPECT_TRUE(once.unlocked);
  once.Unlock();
  EXPECT_EQ(wallet.spends, (std::vector<std::vector<int>>{{120, 1}}));

  wallet.spends.clear();
  Perk again;
  again.repeatable = true;
  again.costs = {50, 2};
  again.Unlock();
  again.Unlock();
  EXPECT_FALSE(again.unlocked);
  EXPECT_EQ(wallet.spends, (std::vector<std::vector<int>>{{50, 2}, {50, 2}}));
  EXPECT_EQ(wallet.have, (std::vector<int>{280, 5}));
}

// A perk manager published with a hand-made catalogue, and a spawn manager
// whose wave counter the test sets.
class PerkAvailabilityTest : public ::testing::Test {
 protected:
  PerkAvailabilityTest() {
    LevelStatics::ResetAll();
    Object* o = engine.CreateObject("PerkManager");
    o->SetActive(false);
    manager = o->AddComponent<PerkManager>();
    manager->allPerkList.assign(4, Perk{});
    PerkManager::perkManager = manager;
  }
  ~PerkAvailabilityTest() override { LevelStatics::ResetAll(); }

  void Wave(int wave) {
    if (!spawner) {
      Object* o = engine.CreateObject("SpawnManager");
      o->SetActive(false);
      spawner = o->AddComponent<SpawnManager>();
      SpawnManager::spawnManager = spawner;
    }
    spawner->currentWave = wave;
  }

  Engine engine{EngineOptions{REDOUBT_CONTENT_DIR}};
  PerkManager* manager = nullptr;
  SpawnManager* spawner = nullptr;
};

TEST_F(PerkAvailabilityTest, APrerequisiteHoldsThePerkBackUntilItsPositionIsUnlocked) {
  Perk p;
  p.prereq = {2};
  EXPECT_EQ(p.IsAvailable(), 1);
  manager->allPerkList[0].unlocked = true;  // another position does not count
  EXPECT_EQ(p.IsAvailable(), 1);
  manager->allPerkList[2].unlocked = true;
  EXPECT_EQ(p.IsAvailable(), 0);
  p.prereq = {2, 3};
  EXPECT_EQ(p.IsAvailable(), 1);
}

TEST_F(PerkAvailabilityTest, APrerequisiteOutsideTheCatalogueIsNeverMet) {
  for (Perk& q : manager->allPerkList) q.unlocked = true;
  for (int position : {4, -1, 1 << 30}) {
    Perk p;
    p.prereq = {0, position};
    EXPECT_EQ(p.IsAvailable(), 1) << position;
  }
  PerkManager::perkManager = nullptr;
  Perk p;
  p.prereq = {0};
  EXPECT_EQ(p.IsAvailable(), 1);
  p.prereq.clear();
  EXPECT_EQ(p.IsAvailable(), 0);
}

TEST_F(PerkAvailabilityTest, WaveMinimumCountsFromTheFirstWave) {
  Perk p;
  p.waveMin = 1;
  EXPECT_EQ(p.IsAvailable(), 0);  // before any wave the counter reads 1
  p.waveMin = 3;
  EXPECT_EQ(p.IsAvailable(), 2);
  Wave(2);
  EXPECT_EQ(p.IsAvailable(), 2);
  Wave(3);
  EXPECT_EQ(p.IsAvailable(), 0);
}

TEST_F(PerkAvailabilityTest, PerkMinimumCountsApplicationsRepeatsIncluded) {
  Perk p;
  p.perkMin = 3;
  // A kind past the last does nothing but count, so the same perk can be
  // applied again and again.
  Perk blank;
  blank.type = static_cast<_PerkType>(57);
  blank.repeatable = true;
  for (int applied = 0; applied < 3; ++applied) {
    EXPECT_EQ(p.IsAvailable(), 3) << applied;
    PerkManager::UnlockPerk(blank);
  }
  EXPECT_EQ(PerkManager::perkPoint, 3);
  EXPECT_EQ(p.IsAvailable(), 0);
}

TEST_F(PerkAvailabilityTest, APrerequisiteIsReportedBeforeTheWaveAndTheWaveBeforeThePerkCount) {
  Perk p;
  p.prereq = {1};
  p.waveMin = 5;
  p.perkMin = 2;
  EXPECT_EQ(p.IsAvailable(), 1);
  manager->allPerkList[1].unlocked = true;
  EXPECT_EQ(p.IsAvailable(), 2);
  Wave(5);
  EXPECT_EQ(p.IsAvailable(), 3);
  PerkManager::perkPoint = 2;
  EXPECT_EQ(p.IsAvailable(), 0);
}

}  // namespace
}  // namespace rd
