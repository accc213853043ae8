// The tower model: current figures from the level records, what perks,
// support towers and abilities add, the price of the next level and what a
// tower is worth, and construction from a pre-placed tower to its upgrades.
// Perks and the level come through fakes installed for each test, so no
// perk catalogue or level controller is needed.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "platform/animation/animation.h"
#include "platform/core/object.h"
#include "units/tower_level_hooks.h"
#include "units/tower_perk_events.h"
#include "units/tower_perk_lookup.h"
#include "units/turret_object.h"
#include "units/unit_test_support.h"

namespace rd {
namespace {

// Upgrade-cost perks carry their figures in rsc and leave value empty; stat perks fill value
// instead. Two cost reductions of 0.25 and 3.9 therefore come as {} and then {0.25f} or {3.9f}.
// perkType matters for the HP perks, whose tests pass it explicitly.
TowerPerkChange Perk(int towerID, _ModifierType mod, std::vector<float> value, std::vector<float> rsc = {},
                     int perkType = 0) {
  TowerPerkChange p;
  p.perkType = perkType;
  p.towerID = towerID;
  p.modTypeVal = mod;
  p.value = std::move(value);
  p.rsc = std::move(rsc);
  return p;
}

// A tower keeps the address of the record it is given, not a copy: a test below compares
// activeBuffList[0] with &giver. Hold the result in a local that outlives the buff rather than
// passing a temporary to Buff().
BuffStat Buff(int id, float damage, float cooldown, float range, float regen) {
  BuffStat b;
  b.buffID = id;
  b.damageBuff = damage;
  b.cooldownBuff = cooldown;
  b.rangeBuff = range;
  b.regenHP = regen;
  return b;
}

// The defaults, zeros and empty lists, stand for no perk at all. The tower id passed to the
// getters is ignored, so a figure set here applies to every tower kind; tests that need one kind
// only raise a TowerPerkEvents event instead. Fields may be changed in mid-test, as the getters
// return whatever they hold at the call.
class FakePerks final : public TowerPerkLookup {
 public:
  float AllTowerAttackBuffModifier() const override { return allAttMod; }
  int AllTowerLevelBonus() const override { return allLevelBonus; }
  std::vector<float> AllUpgradeCostReductionModifier() const override { return allUpMod; }
  std::vector<float> AllUpgradeCostReductionValue() const override { return allUpVal; }
  std::vector<float> TotalBuildCostReductionModifier(int) const override { return buildMod; }
  std::vector<float> TotalBuildCostReductionValue(int) const override { return buildVal; }
  std::vector<float> TowerStun(int) const override { return stun; }
  std::vector<float> TowerSlow(int) const override { return slow; }

  float allAttMod = 0;
  int allLevelBonus = 0;
  std::vector<float> allUpMod, allUpVal, buildMod, buildVal, stun, slow;
};

// Stands in for the level as a purse plus a ledger of charges. IsStarted is true throughout, and
// the 1000 in the purse covers the upgrade prices used here unless a test sets it lower.
class FakeLevel final : public TowerLevelHooks {
 public:
  bool IsStarted() const override { return true; }
  void GainResource(const std::vector<int>& val) override {
    for (size_t i = 0; i < val.size() && i < purse.size(); ++i) purse[i] += val[i];
  }
  void SpendResource(const std::vector<int>& cost) override {
    // The cost is noted as it was asked, before the purse changes, so a test can check both the
    // amounts and their order, and an empty ledger proves that a refused upgrade charged nothing.
    spent.push_back(cost);
    for (size_t i = 0; i < cost.size() && i < purse.size(); ++i) purse[i] -= cost[i];
  }
  bool HaveSufficientResource(const std::vector<int>& cost) const override {
    // A cost with more entries than the purse is refused even if the extra entry is 0, while an
    // empty cost can be paid from any purse. Spending and gaining, by contrast, skip entries the
    // purse lacks.
    for (size_t i = 0; i < cost.size(); ++i)
      if (i >= purse.size() || purse[i] < cost[i]) return false;
    return true;
  }
  void TowerUpgradeComplete(UnitTower&) override { ++upgradesCompleted; }

  std::vector<int> purse = {1000};
  std::vector<std::vector<int>> spent;
  int upgradesCompleted = 0;
};

class TowerModelTest : public ::testing::Test {
 protected:
  // The current lookup is remembered in the initialiser list, before the body installs the fake;
  // read afterwards, it would be the fake itself and the destructor would restore a dead object.
  TowerModelTest() : previousPerks_(&TowerPerkLookup::Current()) {
    LevelStatics::ResetAll();
    ObjectPoolManager::Init();
    TowerPerkLookup::Install(&perks);
    TowerLevelHooks::Install(&level);
  }
  // The hooks are taken out in the body, while perks and level still exist. The build events are
  // static, so listeners left on them would carry over into the next test.
  ~TowerModelTest() override {
    TowerLevelHooks::Uninstall(&level);
    TowerPerkLookup::Install(previousPerks_);
    UnitTower::onBuildStartedE.Clear();
    UnitTower::onBuildCompleteE.Clear();
    LevelStatics::ResetAll();
  }

  // A tower standing in the scene from the start: built one frame after its
  // first.
  UnitTower* Placed(const std::function<void(UnitTower&)>& setup = {}) {
    // The caller's setup runs after these defaults, so it can override them. The costs 11, 20 and
    // 30 are what the price and value tests count with, and the zero build times let upgrades
    // finish within few frames.
    UnitTower* t = test::MakeUnit<UnitTower>(engine, [&](UnitTower& u) {
      u.HPAttribute.fullHPDefault = 50;
      u.levelCap = 3;
      u.baseStat.costs = {11};
      u.upgradeStat.assign(2, TowerStat{});
      u.upgradeStat[0].costs = {20};
      u.upgradeStat[1].costs = {30};
      for (TowerStat& s : u.upgradeStat) s.buildDuration = 0;
      if (setup) setup(u);
    }, "Tower");
    // This frame completes the first build; without it the tower would still refuse upgrades as
    // being in progress.
    engine.RunFrame();
    return t;
  }
  // The template the build menu reads: never live, level 0.
  UnitTower* Template() {
    Object* o = engine.CreateObject("TowerTemplate");
    // The object is switched off before the component is added, so the tower never finds itself on
    // an active object and never starts building.
    o->SetActive(false);
    return o->AddComponent<UnitTower>();
  }
  void RunUntilBuilt(UnitTower* t) {
    // The limit of 600 frames turns a build that never ends into a failure instead of a hang. The
    // assertion leaves only this helper, so the calling test still runs on after it fails.
    for (int i = 0; i < 600 && !t->IsBuilt(); ++i) engine.RunFrame();
    ASSERT_TRUE(t->IsBuilt());
  }

  // Members are destroyed in reverse order, so the engine and its towers outlive perks and level.
  // Towers torn down with the engine must therefore not reach the fakes, which the destructor has
  // uninstalled by then.
  test::NeutralWorld neutral;
  Engine engine{EngineOptions{}};
  FakePerks perks;
  FakeLevel level;

 private:
  const TowerPerkLookup* previousPerks_;
};

TEST_F(TowerModelTest, APrePlacedTowerGetsAnIdAndIsBuiltAfterOneFrame) {
  int started = 0, completed = 0;
  Subscription s = UnitTower::onBuildStartedE.Subscribe([&](UnitTower&) { ++started; });
  Subscription c = UnitTower::onBuildCompleteE.Subscribe([&](UnitTower&) { ++completed; });
  // Made directly rather than through Placed, which would already run the frame that completes the
  // build and hide the state before it.
  UnitTower* t = test::MakeUnit<UnitTower>(engine, {}, "Tower");
  EXPECT_EQ(t->GetTowerID(), 1);
  EXPECT_FALSE(t->IsBuilt());
  EXPECT_EQ(t->GetLevel(), 1);
  EXPECT_EQ(t->object().layer(), LayerManager::LayerTower());
  // The start is announced during creation itself, the completion only in the following frame, so
  // listeners must be subscribed before the tower is made.
  EXPECT_EQ(started, 1);
  EXPECT_EQ(completed, 0);
  engine.RunFrame();
  EXPECT_TRUE(t->IsBuilt());
  EXPECT_EQ(completed, 1);
  // Hybrid: both creep layers.
  EXPECT_EQ(t->GetTargetMask(), (1u << LayerManager::LayerCreep()) | (1u << LayerManager::LayerCreepF()));
}

TEST_F(TowerModelTest, TheTargetModeChoosesTheCreepLayers) {
  const struct {
    UnitTower::_TargetMode mode;
    uint32_t want;
  } cases[] = {
      {UnitTower::_TargetMode::Ground, 1u << LayerManager::LayerCreep()},
      {UnitTower::_TargetMode::Air, 1u << LayerManager::LayerCreepF()},
  };
  for (const auto& k : cases) {
    // The mask has one bit for each layer number, and the comparison is for equality, so a mode
    // that let in the other kind of creep as well would fail.
    UnitTower* t = Placed([&](UnitTower& u) { u.targetMode = k.mode; });
    EXPECT_EQ(t->GetTargetMask(), k.want) << static_cast<int>(k.mode);
  }
}

TEST_F(TowerModelTest, AnEmptyOrUnsetClipIsUnlimited) {
  const struct {
    int clipSize;
    int want;
  } cases[] = {{0, -1}, {-2, -1}, {4, 4}};
  for (const auto& k : cases) {
    UnitTower* t = Placed([&](UnitTower& u) { u.baseStat.clipSize = k.clipSize; });
    // A record size of 0 or -2 becomes -1 in the current clip, which marks it as unlimited.
    // GetClipSize still gives the raw record figure, so it alone doesn't tell the two cases apart
    // from a normalised value.
    EXPECT_EQ(t->GetCurrentClip(), k.want) << k.clipSize;
    EXPECT_EQ(t->GetClipSize(), k.clipSize);
  }
}

TEST_F(TowerModelTest, WithoutPerksTheGettersAreTheFields) {
  UnitTower* t = Placed([](UnitTower& u) {
    u.baseStat.damageMin = 3;
    u.baseStat.damageMax = 9;
    u.baseStat.range = 7;
    u.baseStat.cooldown = 2;
  });
  EXPECT_EQ(t->GetDamageMin(), t->damageMin);
  EXPECT_EQ(t->GetDamageMax(), t->damageMax);
  EXPECT_EQ(t->GetRange(), t->effRange);
  EXPECT_EQ(t->GetCooldown(), t->cooldown);
  // The comparisons above would also hold if the record had been ignored on both sides; these two
  // tie the fields to the record.
  EXPECT_EQ(t->damageMax, 9);
  EXPECT_EQ(t->effRange, 7);
}

TEST_F(TowerModelTest, TheBuildPriceRoundsHalvesToEvenAndNeverGoesBelowZero) {
  const struct {
    const char* name;
    int cost;
    float mod, val;
    int want;
  } cases[] = {
      {"2.5 to 2", 5, 0.5f, 0, 2},
      {"3.5 to 4", 7, 0.5f, 0, 4},
      {"flat amount", 10, 0, 3, 7},
      {"flat past the price", 5, 0, 8, 0},
      {"fraction above 1", 6, 1.5f, 0, 0},
  };
  for (const auto& k : cases) {
    UnitTower* t = Template();
    // The price is cost x (1 - fraction) - amount, held at 0: 5 x 0.5 = 2.5 gives 2, 7 x 0.5 = 3.5
    // gives 4, 5 - 8 = -3 gives 0, and 6 x (1 - 1.5) = -3 gives 0. The reduction lists have one
    // entry, so the second resource, 4, must stay as it is.
    t->baseStat.costs = {k.cost, 4};
    perks.buildMod = {k.mod};
    perks.buildVal = {k.val};
    EXPECT_EQ(t->GetCost(), (std::vector<int>{k.want, 4})) << k.name;
  }
}

TEST_F(TowerModelTest, ACappedTowerIsPricedAtTheLastUpgradeEntry) {
  UnitTower* t = Placed();
  // A live tower is priced at its next level: level 1 reads upgradeStat[0], level 2 would read
  // [1]. From level 3 on the index is held at the last entry, hence 30 for levels 3 and 7.
  EXPECT_EQ(t->GetCost(), std::vector<int>{20});
  t->level = 3;  // at the cap: the entry past the list would be [2]
  EXPECT_EQ(t->GetCost(), std::vector<int>{30});
  t->level = 7;
  EXPECT_EQ(t->GetCost(), std::vector<int>{30});
}

TEST_F(TowerModelTest, UpgradeReductionsAddUpAndAPriceBelowZeroIsFree) {
  // The id must match the one in the raised perks, or the tower would ignore them.
  UnitTower* t = Placed([](UnitTower& u) { u.prefabID = 4; });
  // One fraction comes from the all-tower lookup, the other from an event. Taken one after the
  // other they would give 20 x 0.75 x 0.75 = 11.25; the expected 10 shows that they are summed
  // first.
  perks.allUpMod = {0.25f};
  TowerPerkEvents::onUpgradeCostReducE.Raise(
      Perk(4, _ModifierType::percentage, {}, {0.25f}));
  EXPECT_EQ(t->GetCost(), std::vector<int>{10});  // 20 x (1 - 0.5)
  TowerPerkEvents::onUpgradeCostReducE.Raise(
      Perk(4, _ModifierType::value, {}, {3.9f}));
  EXPECT_EQ(t->GetCost(), std::vector<int>{7});  // the amount counts as 3
  perks.allUpVal = {50};
  EXPECT_EQ(t->GetCost(), std::vector<int>{0});

  // With 50 more off, the price would be 7 - 50 = -43, and spending a negative amount would add to
  // the purse. The unchanged purse shows that the upgrade is really free.
  const int before = level.purse[0];
  EXPECT_EQ(t->Upgrade(), "");
  EXPECT_EQ(level.purse[0], before);
}

TEST_F(TowerModelTest, SellingAfterTwoUpgradesRefundsHalfOfEveryLevelRoundedDown) {
  UnitTower* t = Placed();
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(t->Upgrade(), "");
    RunUntilBuilt(t);
  }
  EXPECT_EQ(t->GetLevel(), 3);
  // The first build of the placed tower isn't counted, only the two upgrades.
  EXPECT_EQ(level.upgradesCompleted, 2);
  EXPECT_EQ(level.spent, (std::vector<std::vector<int>>{{20}, {30}}));
  // 11 + 20 + 30 = 61, and half of that, 30.5, is rounded down to 30.
  EXPECT_EQ(t->GetTowerValue(), std::vector<int>{61});
  EXPECT_EQ(t->GetTowerSellValue(), std::vector<int>{30});
  // The value is worked out anew from the levels, not added to the old one, so calling this again
  // must leave 61.
  t->UpdateTowerValue();
  t->UpdateTowerValue();
  EXPECT_EQ(t->GetTowerValue(), std::vector<int>{61});
  EXPECT_EQ(t->Upgrade(), "Tower is fully upgraded");
}

TEST_F(TowerModelTest, AnUpgradeIsRefusedWhileBuildingOrWithoutTheResources) {
  // Placed would run the building frame, and the first refusal can be seen only before it.
  UnitTower* t = test::MakeUnit<UnitTower>(engine, [](UnitTower& u) { u.levelCap = 2; }, "Tower");
  EXPECT_EQ(t->Upgrade(), "Building/Upgrading in progress");
  engine.RunFrame();
  level.purse = {0};
  t->upgradeStat[0].costs = {1};
  EXPECT_EQ(t->Upgrade(), "Insufficient Resource");
  EXPECT_TRUE(level.spent.empty());
  EXPECT_TRUE(t->IsBuilt());

  // A replacement with no template to replace it by is refused too.
  t->useNextTowerPrefab = true;
  // The purse can pay now, which leaves the missing replacement as the only ground for refusal.
  // Nothing may be charged for it, and the tower must stay built.
  level.purse = {10};
  EXPECT_EQ(t->Upgrade(), "Tower is fully upgraded");
  EXPECT_TRUE(level.spent.empty());
  EXPECT_TRUE(t->IsBuilt());
}

TEST_F(TowerModelTest, TheAlternativeLineGivesItsStatsButUpgradeStatSetsThePrice) {
  UnitTower* t = Placed([](UnitTower& u) {
    u.upgradeStat[0].damageMin = 7;
    u.upgradeStatAlt1[0].costs = {99};
    u.upgradeStatAlt1[0].damageMin = 20;
    // Placed shortens only the upgradeStat entries, so the alternative line needs its own zero
    // build time.
    u.upgradeStatAlt1[0].buildDuration = 0;
  });
  // The argument picks the line: 1 takes upgradeStatAlt1. The damage becomes 20 and not 7, but the
  // charge is 20 from upgradeStat[0] and not 99.
  ASSERT_EQ(t->Upgrade(1), "");
  RunUntilBuilt(t);
  EXPECT_EQ(level.spent, (std::vector<std::vector<int>>{{20}}));
  EXPECT_EQ(t->damageMin, 20);
  EXPECT_EQ(t->GetLevel(), 2);
  EXPECT_EQ(t->GetTowerValue(), std::vector<int>{31});  // nominal: base + upgradeStat[0]
}

TEST_F(TowerModelTest, APerkLevelBonusStaysInsideTheUpgradeList) {
  // The level is 1 + bonus, held to the cap and to the number of entries + 1, and never below 1.
  // Past the list: 1 + 5 = 6, held to 2 + 1 = 3. Past the cap: 6 again, the list allows 5, the cap
  // 3. A cap of 0 or 1 leaves level 1.
  const struct {
    const char* name;
    int bonus;
    size_t entries;
    int cap;
    int want;  // level once built
  } cases[] = {
      {"none", 0, 2, 3, 1},
      {"one", 1, 2, 3, 2},
      {"past the list", 5, 2, 9, 3},
      {"past the cap", 5, 4, 3, 3},
      {"cap of one", 2, 2, 1, 1},
      {"no cap set", 3, 2, 0, 1},
  };
  for (const auto& k : cases) {
    // Set before the tower is made, since Placed already runs its build.
    perks.allLevelBonus = k.bonus;
    UnitTower* t = Placed([&](UnitTower& u) {
      u.levelCap = k.cap;
      u.upgradeStat.assign(k.entries, TowerStat{});
      for (size_t i = 0; i < k.entries; ++i) {
        u.upgradeStat[i].damageMin = static_cast<float>(100 + i);
        u.upgradeStat[i].buildDuration = 0;
      }
    });
    RunUntilBuilt(t);
    EXPECT_EQ(t->GetLevel(), k.want) << k.name;
    // Level L reads upgradeStat[L - 2], so level 3 has entry 1 with damage 101; level 1 has the
    // base record, whose default is 5.
    EXPECT_EQ(t->damageMin, k.want == 1 ? 5 : 100 + k.want - 2) << k.name;
    // Addresses are compared: GetCurrentStat must refer to the tower's own record, not to a copy
    // with equal figures.
    EXPECT_EQ(&t->GetCurrentStat(), k.want == 1 ? &t->baseStat : &t->upgradeStat[static_cast<size_t>(k.want - 2)])
        << k.name;
  }
}

TEST_F(TowerModelTest, TheTowersEffectRecordsAreItsOwn) {
  // The first number lengthens the slow: 3 from the base record + 1 = 4, and the event below adds
  // 2 more for tower kind 2 only, giving 6. The base record must stay at 3, or figures derived
  // from it again would count the perk twice.
  perks.slow = {1, 0.25f};
  UnitTower* a = Placed([](UnitTower& u) { u.prefabID = 2; });
  UnitTower* b = Placed([](UnitTower& u) { u.prefabID = 3; });
  EXPECT_FLOAT_EQ(a->GetSlow().duration, 4);
  EXPECT_FLOAT_EQ(a->GetSlow().slowFactor, 0.75f);
  EXPECT_FLOAT_EQ(a->baseStat.slow.duration, 3);

  TowerPerkEvents::onSlowE.Raise(Perk(2, _ModifierType::value, {2, 0.1f}));
  EXPECT_FLOAT_EQ(a->GetSlow().duration, 6);
  EXPECT_FLOAT_EQ(a->baseStat.slow.duration, 3);
  EXPECT_FLOAT_EQ(b->GetSlow().duration, 4);

  UnitCreep* c = test::MakeUnit<UnitCreep>(engine, [](UnitCreep& u) { u.HPAttribute.fullHPDefault = 10; });
  c->ApplySlow(a->GetSlow());
  ASSERT_EQ(c->slowEffect.size(), 1u);
  // The creep's entry is altered on purpose: the tower's record must keep its duration of 6 and no
  // end time, as the next hit starts from it.
  c->slowEffect[0].duration = 99;
  EXPECT_GT(c->slowEffect[0].GetTimeEnd(), 0);
  EXPECT_EQ(a->GetSlow().GetTimeEnd(), 0);
  EXPECT_FLOAT_EQ(a->GetSlow().duration, 6);
}

TEST_F(TowerModelTest, PerksReachOnlyTheTowerKindTheyName) {
  using Get = float (*)(const UnitTower&);
  // The getters are plain function pointers, so the lambdas can capture nothing. The HP case
  // expects 25 because half of the 50 set by Placed is added; the others grow by the raw 0.5.
  const struct {
    const char* name;
    Event<const TowerPerkChange&>* event;
    _ModifierType mod;
    Get get;
    float delta;
  } cases[] = {
      {"attack value", &TowerPerkEvents::onBuffTowerAttE, _ModifierType::value, [](const UnitTower& t) { return t.attBuffVal; }, 0.5f},
      {"attack fraction", &TowerPerkEvents::onBuffTowerAttE, _ModifierType::percentage, [](const UnitTower& t) { return t.attBuffMod; }, 0.5f},
      {"defence", &TowerPerkEvents::onBuffTowerDefE, _ModifierType::value, [](const UnitTower& t) { return t.dmgReducVal; }, 0.5f},
      {"range fraction", &TowerPerkEvents::onBuffTowerRangeE, _ModifierType::percentage, [](const UnitTower& t) { return t.rangeBuffMod; }, 0.5f},
      {"critical", &TowerPerkEvents::onBuffTowerCritE, _ModifierType::value, [](const UnitTower& t) { return t.crit.perkChance; }, 0.5f},
      {"critical chance", &TowerPerkEvents::onBuffTowerCritChanceE, _ModifierType::value, [](const UnitTower& t) { return t.crit.perkChance; }, 0.5f},
      {"critical damage", &TowerPerkEvents::onBuffTowerCritDamageE, _ModifierType::percentage, [](const UnitTower& t) { return t.crit.perkDmgMod; }, 0.5f},
      {"stun", &TowerPerkEvents::onStunE, _ModifierType::value, [](const UnitTower& t) { return t.stun.chance; }, 0.5f},
      {"specific HP", &TowerPerkEvents::onBuffTowerHPE, _ModifierType::percentage, [](const UnitTower& t) { return t.GetFullHP(); }, 25},
  };
  UnitTower* mine = Placed([](UnitTower& u) { u.prefabID = 6; });
  UnitTower* other = Placed([](UnitTower& u) { u.prefabID = 8; });
  for (const auto& k : cases) {
    // Read again for every case, because the perks pile up on the same two towers: both critical
    // cases add to crit.perkChance, so the second starts from a raised figure.
    const float mineBefore = k.get(*mine), otherBefore = k.get(*other);
    k.event->Raise(Perk(6, k.mod, {0.5f, 1}, {}, TowerPerkEvents::kSpecificTowerBuffHP));
    EXPECT_FLOAT_EQ(k.get(*mine) - mineBefore, k.delta) << k.name;
    EXPECT_EQ(k.get(*other), otherBefore) << k.name;
  }
}

TEST_F(TowerModelTest, TheAllTowerHPPerkReachesEveryTower) {
  UnitTower* a = Placed([](UnitTower& u) { u.prefabID = 6; });
  UnitTower* b = Placed([](UnitTower& u) { u.prefabID = 8; });
  // The perk names kind 6, yet the tower of kind 8 gains as well: this event disregards the id.
  // Current HP rises with the full HP, from 50 to 55.
  TowerPerkEvents::onBuffAllTowerHPE.Raise(Perk(6, _ModifierType::value, {5}, {}, TowerPerkEvents::kTowerBuffHP));
  for (UnitTower* t : {a, b}) {
    EXPECT_EQ(t->GetFullHP(), 55);
    EXPECT_EQ(t->GetCurrentHP(), 55);
  }
  // Gone from the scene: no longer listening.
  b->object().SetActive(false);
  TowerPerkEvents::onBuffAllTowerHPE.Raise(Perk(-1, _ModifierType::value, {5}, {}, TowerPerkEvents::kTowerBuffHP));
  EXPECT_EQ(a->GetFullHP(), 60);
  EXPECT_EQ(b->GetFullHP(), 55);
}

TEST_F(TowerModelTest, ASupportBuffOnThenOffRestoresTheFiguresAndHealsMeanwhile) {
  UnitTower* t = Placed([](UnitTower& u) {
    u.baseStat.damageMin = 3;
    u.baseStat.damageMax = 7;
    u.baseStat.range = 9;
    u.baseStat.cooldown = 1.3f;
  });
  // Leaves 30 of 50 HP, so a second of regeneration at 6 has room to show: 30 + 6 = 36.
  t->ApplyDamage(20);
  const BuffStat giver = Buff(42, 0.1f, 0.1f, 0.1f, 6);
  t->Buff(giver);
  t->Buff(giver);  // the same giver's record applies once
  EXPECT_FLOAT_EQ(t->damageMin, 3.3f);
  EXPECT_FLOAT_EQ(t->damageMax, 7.7f);
  EXPECT_FLOAT_EQ(t->effRange, 9.9f);
  // The cooldown buff shortens the wait: 1.3 x (1 - 0.1) = 1.17, while the other figures grow by a
  // tenth.
  EXPECT_FLOAT_EQ(t->cooldown, 1.17f);
  test::RunSeconds(engine, 1);
  EXPECT_NEAR(t->GetCurrentHP(), 36, 0.2);

  t->UnBuff(7);  // nobody's id: nothing happens
  EXPECT_EQ(t->activeBuffList.size(), 1u);
  t->UnBuff(42);
  // Compared with a tolerance, since applying a fraction and taking it off again can leave a
  // rounding error in a float.
  EXPECT_NEAR(t->damageMin, 3, 1e-5);
  EXPECT_NEAR(t->damageMax, 7, 1e-5);
  EXPECT_NEAR(t->effRange, 9, 1e-5);
  EXPECT_NEAR(t->cooldown, 1.3, 1e-5);
  const float hp = t->GetCurrentHP();
  test::RunSeconds(engine, 1);
  EXPECT_EQ(t->GetCurrentHP(), hp);
}

TEST_F(TowerModelTest, ASupportTowerBuffsItsListAndTakesNoBuffItself) {
  UnitTower* support = Placed([](UnitTower& u) { u.type = UnitTower::_TowerType::SupportTower; });
  UnitTower* turret = Placed([](UnitTower& u) { u.baseStat.damageMin = 10; });
  // The support tower stands in its own list on purpose; it must be skipped there. The turret goes
  // from 10 to 11 by the default damage buff of a tenth.
  support->buffList = {turret, support};
  support->buff.regenHP = 0;
  support->buff.buffID = support->GetTowerID();
  support->ReBuffAll();
  EXPECT_FLOAT_EQ(turret->damageMin, 11);
  EXPECT_TRUE(support->activeBuffList.empty());
  support->UnBuffAll();
  EXPECT_NEAR(turret->damageMin, 10, 1e-5);
  EXPECT_TRUE(turret->activeBuffList.empty());
}

TEST_F(TowerModelTest, AnUpgradeKeepsTheSupportBuffsOnTheNewFigures) {
  UnitTower* t = Placed([](UnitTower& u) { u.upgradeStat[0].damageMin = 20; });
  const BuffStat giver = Buff(5, 0.5f, 0, 0, 0);
  t->Buff(giver);
  ASSERT_EQ(t->Upgrade(), "");
  RunUntilBuilt(t);
  // 20 from the new record x 1.5. The buff is applied afresh to the new figures, and the list
  // still holds the one record, so it can be taken off later by its id.
  EXPECT_FLOAT_EQ(t->damageMin, 30);
  ASSERT_EQ(t->activeBuffList.size(), 1u);
  EXPECT_EQ(t->activeBuffList[0], &giver);
}

TEST_F(TowerModelTest, TwoAbilityBuffsRunOutOneAfterTheOther) {
  UnitTower* t = Placed([](UnitTower& u) {
    u.baseStat.damageMax = 10;
    u.baseStat.range = 8;
  });
  const BuffStat fraction = Buff(0, 0.5f, 0, 0.25f, 0);
  const BuffStat amount = Buff(0, 1, 0.2f, 0, 0);
  t->AbilityBuffMod(fraction, 5);
  t->AbilityBuffVal(amount, 10);
  // The longer of the two times, not their sum of 15. It counts down as the remaining time, so
  // about 4.9 is left after 5.1 seconds.
  EXPECT_FLOAT_EQ(t->buffDuration, 10);
  EXPECT_TRUE(t->abilityBuffRoutine);
  // Fractions are turned into amounts from the tower's own figures and then added up; range
  // likewise gives 8 x 0.25 = 2. When the fraction runs out, only the flat 1 remains.
  EXPECT_FLOAT_EQ(t->abilityBuff.damageBuff, 6);  // 10 x 0.5 + 1
  EXPECT_FLOAT_EQ(t->abilityBuff.rangeBuff, 2);
  EXPECT_FLOAT_EQ(t->GetDamageMax(), 16);
  EXPECT_FLOAT_EQ(t->GetCooldown(), 0.8f);

  test::RunSeconds(engine, 5.1);
  EXPECT_TRUE(t->abilityBuffMod.empty());
  EXPECT_EQ(t->abilityBuffVal.size(), 1u);
  EXPECT_FLOAT_EQ(t->abilityBuff.damageBuff, 1);
  EXPECT_FLOAT_EQ(t->abilityBuff.rangeBuff, 0);
  EXPECT_NEAR(t->buffDuration, 4.9, 0.05);

  test::RunSeconds(engine, 5.1);
  EXPECT_TRUE(t->abilityBuffVal.empty());
  EXPECT_FALSE(t->abilityBuffRoutine);
  EXPECT_EQ(t->GetDamageMax(), t->damageMax);
}

TEST_F(TowerModelTest, ShotsLeaveFromTheTurretsPointsOrFromTheTurretOrTower) {
  UnitTower* t = Placed();
  Object* plain = engine.CreateObject("PlainTurret");
  Object* rigged = engine.CreateObject("RiggedTurret");
  Object* barrel = engine.CreateObject("Barrel");
  Object* muzzle = engine.CreateObject("Muzzle");
  auto* parts = rigged->AddComponent<TurretObject>();
  parts->barrelPivotPoint = barrel;
  parts->shootPoint = {muzzle};
  Object* bare = engine.CreateObject("BareTurret");
  bare->AddComponent<TurretObject>()->barrelPivotPoint = barrel;

  Object* oldBarrel = engine.CreateObject("OldBarrel");
  const struct {
    // A turret without a TurretObject clears the barrel and fires from itself; no turret at all
    // keeps the barrel and fires from the tower.
    const char* name;
    Object* turret;
    Object* wantBarrel;
    Object* wantPoint;
  } cases[] = {
      {"turret parts", rigged, barrel, muzzle},
      {"parts without points keep the old points", bare, barrel, muzzle},
      {"plain turret", plain, nullptr, plain},
      {"no turret", nullptr, oldBarrel, &t->object()},
  };
  for (const auto& k : cases) {
    // Only the barrel is reset for each case. The shoot points carry over, and the second case
    // needs the muzzle left by the first, so the order of the cases matters.
    t->barrelObject = oldBarrel;
    t->UpdateShootPointNBarrelObj(k.turret);
    EXPECT_EQ(t->barrelObject.get(), k.wantBarrel) << k.name;
    ASSERT_EQ(t->shootPoint.size(), 1u) << k.name;
    EXPECT_EQ(t->shootPoint[0].get(), k.wantPoint) << k.name;
  }
}

TEST_F(TowerModelTest, AnUpgradeSwapsInANewTurretWhereTheOldOneStood) {
  Object* model = engine.CreateObject("TurretMk2");
  model->SetActive(false);
  Object* muzzle = engine.CreateObject("Muzzle");
  muzzle->transform().SetParent(&model->transform());
  // The point is a child of the model, so a copy has to refer to its own child; otherwise shots
  // would leave from the template.
  model->AddComponent<TurretObject>()->shootPoint = {muzzle};
  model->MarkTemplate();

  Object* old = engine.CreateObject("Turret");
  UnitTower* t = Placed([&](UnitTower& u) {
    old->transform().SetParent(&u.transform());
    // Raised off the tower's origin, so that the position check below fails if the new turret is
    // simply put at the tower's centre.
    old->transform().SetLocalPosition({0, 1.5f, 0});
    u.baseStat.turretObject = old;
    u.upgradeStat[0].turretObject = model;
  });
  EXPECT_EQ(t->turretObject.get(), old);
  ASSERT_EQ(t->Upgrade(), "");
  RunUntilBuilt(t);
  Object* fresh = t->turretObject.get();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  EXPECT_FALSE(old->activeSelf());
  EXPECT_EQ(fresh->transform().parent(), &t->transform());
  EXPECT_EQ(fresh->transform().position(), old->transform().position());
  ASSERT_EQ(t->shootPoint.size(), 1u);
  EXPECT_NE(t->shootPoint[0].get(), muzzle);  // the copy's own muzzle
  EXPECT_EQ(t->shootPoint[0]->transform().parent(), &fresh->transform());
}

TEST_F(TowerModelTest, BuildAndFireClipsAreRegisteredOnTheirObjectsAndTheBuildOnePlays) {
  auto clip = [](const char* name) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    // Placed runs a frame before the test looks, so the clip needs a length that outlasts it to be
    // still playing.
    c->length = 1;
    return AnimationClipPtr(c);
  };
  // The object starts without an Animation. The tower has to add one, and both clips must end up
  // on that same component.
  Object* body = engine.CreateObject("Body");
  UnitTower* t = Placed([&](UnitTower& u) {
    u.turretBuildAnimationObj = body;
    u.turretBuildAnimation = clip("Rise");
    u.baseStat.turretFireAnimationObj = body;
    u.baseStat.turretFireAnimation = clip("Recoil");
  });
  Animation* ani = body->GetComponent<Animation>();
  ASSERT_NE(ani, nullptr);
  EXPECT_NE(ani->GetState("Recoil"), nullptr);
  EXPECT_EQ(t->turretFireAnimationBody.get(), ani);
  EXPECT_EQ(t->turretFireAnimation->name, "Recoil");
  EXPECT_TRUE(ani->IsPlaying("Rise"));
}

TEST_F(TowerModelTest, SkinnedLevelsSwitchWhichMeshesShow) {
  Object* meshes[4];
  const char* names[] = {"BaseMesh1", "TurretMesh1", "BaseMesh2", "TurretMesh2"};
  for (int i = 0; i < 4; ++i) meshes[i] = engine.CreateObject(names[i]);
  Object* muzzle = engine.CreateObject("Muzzle2");
  // The points sit on the second turret mesh, so the check after the upgrade shows that they are
  // taken from the mesh newly shown.
  meshes[3]->AddComponent<TurretObject>()->shootPoint = {muzzle};
  Object* bone = engine.CreateObject("TurretBone");
  UnitTower* t = Placed([&](UnitTower& u) {
    u.useSkinnedMesh = true;
    u.turretBoneT = bone;
    u.baseStat.baseSkinnedMeshObj = meshes[0];
    u.baseStat.turretSkinnedMeshObj = meshes[1];
    u.upgradeStat[0].baseSkinnedMeshObj = meshes[2];
    u.upgradeStat[0].turretSkinnedMeshObj = meshes[3];
  });
  auto shown = [&] {
    std::vector<bool> v;
    for (Object* m : meshes) v.push_back(m->activeSelf());
    return v;
  };
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, false, false}));
  // With skinned meshes the turret is the bone, while the mesh objects are only switched on and
  // off.
  EXPECT_EQ(t->turretObject.get(), bone);
  ASSERT_EQ(t->Upgrade(), "");
  RunUntilBuilt(t);
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, true, true}));
  ASSERT_EQ(t->shootPoint.size(), 1u);
  EXPECT_EQ(t->shootPoint[0].get(), muzzle);
}

TEST_F(TowerModelTest, LengtheningTheUpgradeListsClonesTheirLastEntry) {
  UnitTower* t = Template();
  t->upgradeStat[0].damageMin = 12;
  t->upgradeStat[0].damageShieldOnly = true;
  t->upgradeStat[0].shootObject = engine.CreateObject("Shot");
  t->upgradeStat[0].crit.perkChance = 0.4f;
  // An empty list has no last entry to clone, but it must still grow to the requested length.
  t->upgradeStatAlt1.clear();
  t->UpdateTowerUpgradeStat(3);
  ASSERT_EQ(t->upgradeStat.size(), 3u);
  ASSERT_EQ(t->upgradeStatAlt1.size(), 3u);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(t->upgradeStat[i].damageMin, 12);
    // The clone isn't a full copy: it takes the damage, but the shield-only flag, the shot object
    // and the perk part of the critical go back to their defaults.
    EXPECT_FALSE(t->upgradeStat[i].damageShieldOnly);
    EXPECT_EQ(t->upgradeStat[i].shootObject.get(), nullptr);
    EXPECT_EQ(t->upgradeStat[i].crit.perkChance, 0);
  }
  EXPECT_EQ(t->upgradeStat[0].crit.perkChance, 0.4f);  // the original keeps its perk part
  t->UpdateTowerUpgradeStat(1);
  EXPECT_EQ(t->upgradeStat.size(), 1u);
}

TEST_F(TowerModelTest, ARemovedSupportTowerTakesItsBuffsAlong) {
  UnitTower* support = Placed([](UnitTower& u) { u.type = UnitTower::_TowerType::SupportTower; });
  UnitTower* turret = Placed([](UnitTower& u) { u.baseStat.damageMin = 10; });
  support->buff.buffID = support->GetTowerID();
  support->buffList = {turret};
  support->ReBuffAll();
  int announced = 0;
  // Adds 1 only when the announced tower is the support tower, so the count checks both who was
  // announced and that it happened once.
  Subscription s = UnitTower::onDestroyE.Subscribe([&](UnitTower& d) { announced += &d == support; });
  Ref<UnitTower> ref(support);
  support->Destroy();
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(ref.get(), nullptr);
  // The turret's list holds the address of the support tower's buff record, which goes away with
  // that tower. The entry must be removed during Destroy, or it would dangle.
  EXPECT_TRUE(turret->activeBuffList.empty());
  EXPECT_NEAR(turret->damageMin, 10, 1e-5);
  test::RunSeconds(engine, 0.5);  // the regeneration ended with the buff
}

TEST_F(TowerModelTest, ATowerThatFallsLeavesItsEffectAtItsTargetPoint) {
  Object* wreck = engine.CreateObject("Wreck");
  Object* point = engine.CreateObject("Aim");
  UnitTower* t = Placed([&](UnitTower& u) {
    u.destroyEffect = wreck;
    point->transform().SetParent(&u.transform());
    point->transform().SetLocalPosition({0, 2, 0});
    u.targetPointT = point;
  });
  // Moved after the build, so the expected (3, 2, 1) = (3, 0, 1) + (0, 2, 0) holds only if the
  // point is read when the tower falls.
  t->transform().SetPosition({3, 0, 1});
  Ref<UnitTower> ref(t);
  t->ApplyDamage(1000);
  EXPECT_EQ(ref.get(), nullptr);
  std::vector<Object*> out;
  // The pool's list may hold idle instances too, so only the active ones are counted.
  for (const Ref<Object>& o : ObjectPoolManager::GetList(wreck))
    if (o && o->activeSelf()) out.push_back(o.get());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->transform().position(), glm::vec3(3, 2, 1));
}

}  // namespace
}  // namespace rd
