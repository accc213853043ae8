// The perk effects that play out over time or across managers: the
// wave-cleared life bonus, the regeneration routines, a restarted level, and
// the manager's answers with bad positions or tower kinds it has no entry for.
#include <algorithm>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability_manager.h"
#include "level/services/resource_gain_perks.h"
#include "perks/perk_test_support.h"
#include "platform/core/random.h"
#include "waves/spawn_manager.h"

namespace rd::test {
namespace {

using T = _PerkType;
using Floats = std::vector<float>;
using Ints = std::vector<int>;

// Unlocks a perk with chance 0.5 and bounds 1 to 3, then raises the wave-cleared event 2000 times.
// The life gained is recorded by the fake, so the odds and the spread of amounts can be checked as
// counts.
TEST_F(PerkTest, WaveClearedBonusPaysAboutHalfTheWavesOneToThreeLife) {
  FakeLife* l = Life();
  Perks();
  Perk p = MakePerk(T::LifeBonusWaveCleared, {0.5f, 1, 3});
  PerkManager::UnlockPerk(p);
  std::vector<int> announced;
  Subscription s = PerkManager::onLifeBonusWaveClearedE.Subscribe([&](int n) { announced.push_back(n); });

  // A fixed seed makes the draws the same on each run, so the statistical bounds below cannot fail
  // by chance now and then.
  Random::Seed(7);
  constexpr int kWaves = 2000;
  for (int w = 0; w < kWaves; ++w) SpawnManager::onWaveClearedE.Raise(w);

  // The event must carry the same amounts in the same order as the life really gained.
  EXPECT_EQ(announced, l->gains);
  const double rate = static_cast<double>(l->gains.size()) / kWaves;
  // With 2000 waves at chance 0.5 the rate has a standard deviation of about 0.011, so 0.05 leaves
  // more than four deviations of room.
  EXPECT_NEAR(rate, 0.5, 0.05);
  std::map<int, int> byAmount;
  for (int n : l->gains) ++byAmount[n];
  // [1, 4] truncated: 4 only at the very top of the draw.
  EXPECT_GT(byAmount[1], 0);
  EXPECT_GT(byAmount[2], 0);
  EXPECT_GT(byAmount[3], 0);
  EXPECT_LE(byAmount[4], 2);
  // Amounts 1 to 4 must account for every gain, which rules out a recorded gain of 0. Reading a
  // missing key through operator[] inserts a 0, so an amount that was never drawn does not upset
  // the sum.
  EXPECT_EQ(byAmount[1] + byAmount[2] + byAmount[3] + byAmount[4], static_cast<int>(l->gains.size()));
}

// Compares a hash of the random stream before and after a cleared wave with no perk unlocked. A
// needless draw would shift each later random result for the same seed.
TEST_F(PerkTest, NoWaveClearedBonusDrawsNothing) {
  Life();
  Perks();
  Random::Seed(3);
  const uint64_t before = Random::Stream().StateHash();
  SpawnManager::onWaveClearedE.Raise(0);
  EXPECT_EQ(Random::Stream().StateHash(), before);
}

// The routine waits a full period before its first gain. With a period of 1.5 s the checks fall at
// 1.4 s (no tick), 1.6 s (one tick) and 4.6 s (ticks at 1.5, 3.0 and 4.5).
TEST_F(PerkTest, LifeRegenTicksEveryPeriodAfterAFirstWait) {
  FakeLife* l = Life();
  Perks();
  std::vector<int> announced;
  Subscription s = PerkManager::onRegenLifeE.Subscribe([&](int n) { announced.push_back(n); });
  // [2, 2.9] truncates to 2 every tick; a tick every 1.5 s.
  Perk p = MakePerk(T::LifeRegen, {2, 2.9f, 1.5f});
  PerkManager::UnlockPerk(p);

  RunSeconds(1.4);
  EXPECT_TRUE(l->gains.empty());
  RunSeconds(0.2);
  EXPECT_EQ(l->gains, (Ints{2}));
  RunSeconds(3);
  EXPECT_EQ(l->gains, (Ints{2, 2, 2}));
  EXPECT_EQ(announced, l->gains);
}

// Draws between 0 and 0.9 truncate to 0. Several half-second ticks pass in the 3 s, and a tick
// worth 0 must neither touch the life nor raise the event.
TEST_F(PerkTest, LifeRegenBelowOneGainsAndAnnouncesNothing) {
  FakeLife* l = Life();
  Perks();
  int announced = 0;
  Subscription s = PerkManager::onRegenLifeE.Subscribe([&](int) { ++announced; });
  Perk p = MakePerk(T::LifeRegen, {0, 0.9f, 0.5f});
  PerkManager::UnlockPerk(p);
  RunSeconds(3);
  EXPECT_TRUE(l->gains.empty());
  EXPECT_EQ(announced, 0);
}

// One perk pays {1, 0} each second and the other {0, 2.5} every 3 s. Each keeps its own period and
// amounts, so unlocking the second must not replace or retime the first.
TEST_F(PerkTest, TwoResourceGenerationPerksRunTheirOwnRoutines) {
  Perks();
  std::vector<Ints> announced;
  Subscription s = PerkManager::onRegenResourceE.Subscribe([&](const Ints& g) { announced.push_back(g); });
  Perk every1 = MakePerk(T::ResourceGeneration, {1, 1}, {1, 0});
  Perk every3 = MakePerk(T::ResourceGeneration, {3, 3}, {0, 2.5f});
  PerkManager::UnlockPerk(every1);
  PerkManager::UnlockPerk(every3);

  // Covers six ticks of the first routine and two of the second (at 3 s and 6 s), with 0.1 s to
  // spare so that frame steps cannot miss the last one.
  RunSeconds(6.1);
  EXPECT_EQ(ResourceManager::GetResourceVal(0), 200 + 6);
  EXPECT_EQ(ResourceManager::GetResourceVal(1), 50 + 2 * 2);  // 2.5 rounds to 2
  // Counts by content because both routines fall due around 3 s and 6 s and their order there does
  // not matter. A merged {1, 2} would fail both counts.
  EXPECT_EQ(std::count(announced.begin(), announced.end(), Ints{1, 0}), 6);
  EXPECT_EQ(std::count(announced.begin(), announced.end(), Ints{0, 2}), 2);
}

TEST_F(PerkTest, RoutinesEndWithTheManager) {
  FakeLife* l = Life();
  Perks();
  Perk p = MakePerk(T::LifeRegen, {1, 1, 1});
  PerkManager::UnlockPerk(p);
  RunSeconds(1.1);
  // One tick has to be seen first; otherwise a routine that never started would also pass the
  // check after the manager is gone.
  ASSERT_EQ(l->gains.size(), 1u);
  // Destroying the manager's object must stop the routine it runs: three more seconds at a period
  // of 1 s would otherwise add more gains.
  engine.Destroy(&perks->object());
  RunSeconds(3);
  EXPECT_EQ(l->gains.size(), 1u);
  EXPECT_EQ(PerkManager::perkManager.get(), nullptr);
}

// Without a level controller there is no life to change.
TEST_F(PerkTest, LifePerksWithoutLifeChangeNothing) {
  Perks();
  for (T type : {T::LifeBonus, T::LifeIncreaseCap, T::LifeRegen}) {
    Perk p = MakePerk(type, {5, 5, 0.5f});
    PerkManager::UnlockPerk(p);
  }
  // Long enough for the regeneration perk, with its 0.5 s period, to tick several times with no
  // life to add to.
  RunSeconds(2);
  // Each unlock still counts one perk point, although the effect had nothing to act on.
  EXPECT_EQ(PerkManager::perkPoint, 3);
}

// The perk figures are static and outlive the manager's object, so a new manager has to reset
// them. Four perks fill different tables first, and the second manager must show none of it.
TEST_F(PerkTest, RestartedLevelStartsFromNeutral) {
  Perks();
  Perk def = MakePerk(T::TowerBuffDef, {0.2f});
  def.modTypeVal = _ModifierType::percentage;
  Perk cost = MakePerk(T::TowerAllCostReduction, {}, {4, 1});
  Perk stun = MakePerk(T::SpecificTowerStun, {0.1f, 1});
  stun.towerID = 0;
  Perk gain = MakePerk(T::ResourceGain, {0.5f}, {1, 1});
  for (Perk* p : {&def, &cost, &stun, &gain}) PerkManager::UnlockPerk(*p);
  ASSERT_EQ(PerkManager::perkPoint, 4);
  engine.Destroy(&perks->object());
  // Runs a frame between the end of the old manager and the making of the new one, as a level
  // restart would.
  engine.RunFrame();

  Perks();
  EXPECT_EQ(PerkManager::perkPoint, 0);
  EXPECT_EQ(PerkManager::allTowerDefBuffModifier, 0);
  EXPECT_EQ(PerkManager::allCostReductionValue, (Ints{0, 0}));
  // A known tower with no stun perk answers with one zero, not with an empty list.
  EXPECT_EQ(PerkManager::GetTowerStun(0), (Floats{0}));
  EXPECT_EQ(PerkManager::towerStunList.size(), 12u);  // one entry per tower, not two
  // The resource gain rule is kept outside PerkManager, so it needs its own reset; left alone, the
  // 0.5 chance would carry over into the next level.
  EXPECT_EQ(ResourceGainPerks::rscGain.chance, 0);
  EXPECT_EQ(ResourceGainPerks::rscGain.value, (Ints{0, 0}));
}

// UnlockPerk applies the same perk again when called twice, and the figures add up place by place:
// 0.1 + 0.1 for the first and 1 + 1 for the second.
TEST_F(PerkTest, StunPerkTwiceAddsBothFigures) {
  Perks();
  Perk p = MakePerk(T::SpecificTowerStun, {0.1f, 1});
  p.towerID = 3;
  PerkManager::UnlockPerk(p);
  PerkManager::UnlockPerk(p);
  const Floats stun = PerkManager::GetTowerStun(3);
  ASSERT_EQ(stun.size(), 2u);
  EXPECT_FLOAT_EQ(stun[0], 0.2f);
  EXPECT_FLOAT_EQ(stun[1], 2);
}

// 0.2 - 0.5 would give -0.3, and the total is held at 0 instead.
TEST_F(PerkTest, DefencePercentageStopsAtZero) {
  Perks();
  Perk up = MakePerk(T::TowerBuffDef, {0.2f});
  up.modTypeVal = _ModifierType::percentage;
  Perk down = up;
  down.value = {-0.5f};
  PerkManager::UnlockPerk(up);
  PerkManager::UnlockPerk(down);
  EXPECT_EQ(PerkManager::allTowerDefBuffModifier, 0);
}

TEST_F(PerkTest, TowerWithoutEntryChangesNoTableButIsAnnounced) {
  Perks();
  // Returns copies of the three tables, so the set taken before the unlocks stays as it was and
  // can be compared with a later one.
  const auto tables = [] {
    return std::vector<std::vector<TowerValue>>{PerkManager::towerBuffHPList, PerkManager::towerStunList,
                                                PerkManager::towerBuildCostReducList};
  };
  const auto before = tables();
  int raised = 0;
  Subscription a = TowerPerkEvents::onBuffTowerHPE.Subscribe([&](const TowerPerkChange&) { ++raised; });
  Subscription b = TowerPerkEvents::onStunE.Subscribe([&](const TowerPerkChange&) { ++raised; });
  Subscription c = TowerPerkEvents::onBuildCostReducE.Subscribe([&](const TowerPerkChange&) { ++raised; });
  for (T type : {T::SpecificTowerBuffHP, T::SpecificTowerStun, T::SpecificTowerBuildCostReduction}) {
    Perk p = MakePerk(type, {1, 1}, {1, 1});
    // The tables hold towers 0 to 11, so 99 matches no entry. The unlock must not add one, yet
    // each of the three events is raised once.
    p.towerID = 99;
    PerkManager::UnlockPerk(p);
  }
  EXPECT_EQ(tables(), before);
  EXPECT_EQ(raised, 3);
  // An unknown tower gets an empty list, unlike a known tower without a perk, which gets {0}.
  EXPECT_EQ(PerkManager::GetTowerStun(99), Floats{});
  EXPECT_EQ(PerkManager::GetTowerBuffHPVal(99), 0);
}

TEST_F(PerkTest, BadPositionsAnswerNothing) {
  // These calls come before Perks(), so they check the answers given while there is no manager:
  // null, -1 and 0.
  EXPECT_EQ(PerkManager::GetAllPerks(), nullptr);
  EXPECT_EQ(PerkManager::GetFirstAvailabelID(), -1);
  EXPECT_EQ(PerkManager::GetTotalPerkCount(), 0);
  Perks();
  Perk off = MakePerk(T::LifeBonus);
  off.enableInlvl = false;
  Catalogue({off, MakePerk(T::LifeBonus)});
  EXPECT_EQ(PerkManager::GetTotalPerkCount(), 2);
  // The perk at position 0 is switched off for the level, so the first available one is at
  // position 1. The total count above still includes both.
  EXPECT_EQ(PerkManager::GetFirstAvailabelID(), 1);
  // With two perks the valid positions are 0 and 1, so 2 tests the first position past the end and
  // -1 the one before the start.
  for (int id : {-1, 2, 1000}) {
    EXPECT_EQ(PerkManager::GetPerk(id), nullptr) << id;
    EXPECT_FALSE(PerkManager::Unlock(id)) << id;
  }
  EXPECT_EQ(PerkManager::perkPoint, 0);
}

// Tower entries are ordered so that ID equals index, and cost lists hold one figure per resource
// kind, here two.
TEST_F(PerkTest, ManagerStartsWithATableEntryPerTowerAndCostsPerKind) {
  Perks();
  ASSERT_EQ(PerkManager::towerBuffHPList.size(), 12u);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(PerkManager::towerBuffHPList[i].ID, static_cast<int>(i));
  ASSERT_EQ(PerkManager::towerUpgradeCostReducList.size(), 12u);
  EXPECT_EQ(PerkManager::towerUpgradeCostReducList[0].rscMod, (Floats{0, 0}));
  EXPECT_EQ(PerkManager::GetTowerStun(0), (Floats{0}));
  EXPECT_EQ(PerkManager::allCostReductionModifier, (Floats{0, 0}));
  EXPECT_EQ(PerkManager::perkManager.get(), perks);
}

// The perk's one value is its chance: with it the gain rule pays out.
TEST_F(PerkTest, ResourceGainPerkChangesTheGainsItNames) {
  Perks();
  Perk creep = MakePerk(T::ResourceGainCreepKilled, {1}, {0.5f, 0});
  // As a percentage, 0.5 of 10 adds 5 and the second resource gets nothing: {15, 2}. The wave perk
  // keeps flat amounts, so {10, 2} becomes {13, 3}.
  creep.modTypeRsc = _ModifierType::percentage;
  Perk wave = MakePerk(T::ResourceGainWaveCleared, {1}, {3, 1});
  PerkManager::UnlockPerk(creep);
  PerkManager::UnlockPerk(wave);
  Ints kill{10, 2};
  ResourceGainPerks::Apply(kill, ResourceGainPerks::Source::Creep);
  EXPECT_EQ(kill, (Ints{15, 2}));
  Ints cleared{10, 2};
  ResourceGainPerks::Apply(cleared, ResourceGainPerks::Source::Wave);
  EXPECT_EQ(cleared, (Ints{13, 3}));
  Ints income{10, 2};
  // Neither perk names tower income, so the amounts pass through unchanged.
  ResourceGainPerks::Apply(income, ResourceGainPerks::Source::Tower);
  EXPECT_EQ(income, (Ints{10, 2}));
}

// A list shorter than its kind reads (a hand-edited catalogue) counts as zeros.
TEST_F(PerkTest, ShortValueListsReadAsZero) {
  Perks();
  Perk crit = MakePerk(T::TowerCritical, {0.1f});
  Perk bonus = MakePerk(T::LifeBonusWaveCleared, {0.5f});
  // The amount comes before the chance in this kind's list, so {2} sets the amount and leaves the
  // chance at 0.
  Perk energy = MakePerk(T::EnergyGainCreepKilled, {2});
  Perk none = MakePerk(T::TowerBuildLevelBonus);
  for (Perk* p : {&crit, &bonus, &energy, &none}) PerkManager::UnlockPerk(*p);
  EXPECT_FLOAT_EQ(PerkManager::allTowerCriticalChance, 0.1f);
  EXPECT_EQ(PerkManager::allTowerCriticalDmgModifier, 0);
  EXPECT_EQ(PerkManager::lifeBonusWaveClearMin, 0);
  EXPECT_EQ(PerkManager::lifeBonusWaveClearMax, 0);
  EXPECT_EQ(AbilityManager::energyGainCreepKilledChance, 0);
  EXPECT_EQ(AbilityManager::energyGainCreepKilledVal, 2);
  EXPECT_EQ(PerkManager::allTowerLevelBonus, 0);
}

// ---- the arithmetic --------------------------------------------------------------

TEST(PerkArithmetic, IntCopyRoundsHalvesToEven) {
  // Halves go to the even neighbour: 2.5 adds 2, 3.5 adds 4 and -2.5 takes away 2, while 0.6
  // rounds up to 1.
  Ints tgt{10, 10, 10, 10};
  PerkManager::CopyListValueInt({2.5f, 3.5f, -2.5f, 0.6f}, tgt);
  EXPECT_EQ(tgt, (Ints{12, 14, 8, 11}));
  // A target shorter than the additions grows, and its missing places count as 0: {1} plus {1, 2}
  // gives {2, 2}.
  Ints shorter{1};
  PerkManager::CopyListValueInt({1, 2}, shorter);
  EXPECT_EQ(shorter, (Ints{2, 2}));
}

TEST(PerkArithmetic, TowerValueTakesTheAdditionsLength) {
  TowerValue t(4);
  PerkManager::UpdateTowerValue(t, {0.1f, 1}, _ModifierType::value);
  EXPECT_EQ(t.val, (Floats{0.1f, 1}));
  // The result is as long as the additions: {0.1, 1} plus {1} gives {1.1}, and the old second
  // figure is dropped.
  PerkManager::UpdateTowerValue(t, {1}, _ModifierType::value);
  EXPECT_EQ(t.val, (Floats{1.1f}));
  PerkManager::UpdateTowerValue(t, {0.5f}, _ModifierType::percentage);
  EXPECT_EQ(t.mod, (Floats{0.5f}));
  const TowerValue kept = t;
  // 7 is no known modifier type, and such a value must leave the whole entry untouched.
  PerkManager::UpdateTowerValue(t, {3}, static_cast<_ModifierType>(7));
  EXPECT_EQ(t, kept);
  PerkManager::UpdateTowerValueResource(t, {2, 3}, _ModifierType::value);
  EXPECT_EQ(t.rscVal, (Floats{2, 3}));
  EXPECT_EQ(t.rscMod, (Floats{0}));
}

TEST_F(PerkTest, BuildCostTotalsAddEveryPart) {
  Perks();
  Perk all = MakePerk(T::TowerAllCostReduction, {}, {1, 2});
  Perk build = MakePerk(T::TowerBuildCostReduction, {}, {10, 20});
  Perk upgrade = MakePerk(T::TowerUpgradeCostReduction, {}, {100, 200});
  Perk own = MakePerk(T::SpecificTowerBuildCostReduction, {}, {1000, 0});
  own.towerID = 5;
  for (Perk* p : {&all, &build, &upgrade, &own}) PerkManager::UnlockPerk(*p);
  // For tower 5 the parts are 1 + 10 + 1000 and 2 + 20 + 0. Tower 6 lacks the part of its own, and
  // the upgrade perk's 100 and 200 stay out of both build totals.
  EXPECT_EQ(PerkManager::GetTotalBuildCostReductionValue(5), (Floats{1011, 22}));
  EXPECT_EQ(PerkManager::GetTotalBuildCostReductionValue(6), (Floats{11, 22}));
  EXPECT_EQ(PerkManager::GetAllBuildCostReductionValue(), (Floats{11, 22}));
  EXPECT_EQ(PerkManager::GetAllUpgradeCostReductionValue(), (Floats{101, 202}));
  // All four perks are flat values, so the percentage totals stay at zero.
  EXPECT_EQ(PerkManager::GetTotalBuildCostReductionModifier(5), (Floats{0, 0}));
}

}  // namespace
}  // namespace rd::test
