// The player's energy: regeneration up to the cap with the perk figures,
// the gains on kills and cleared waves (one draw of the level stream each),
// the cap's perk arithmetic, cooldowns and the events the sound hears.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability_test_support.h"
#include "level/services/audio_manager.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/random.h"
#include "units/unit.h"
#include "waves/spawn_manager.h"

namespace rd::test {
namespace {

// These cases push the energy bar through frames, raised events and perk figures, then read both
// the amount and the number of onUpdateEnergyE events. The amount and its cap belong to the
// manager, while the perk figures are static fields of its class that a case writes directly after
// creating the manager. Regeneration and spending announce the new amount, whereas gains from
// kills and waves change it silently. The last cases follow the events outward, to their listener
// counts and to the audio manager's clips.
class AbilityEnergy : public AbilityTest {};

TEST_F(AbilityEnergy, AtTheCapNothingChangesAndNothingIsRaised) {
  Manager();
  manager->energy = manager->energyMax;
  int heard = 0;
  Subscription s = AbilityManager::onUpdateEnergyE.Subscribe([&](float) { ++heard; });
  Run(1);
  EXPECT_EQ(manager->energy, manager->energyMax);
  EXPECT_EQ(heard, 0);
}

TEST_F(AbilityEnergy, RegeneratesWithThePerkFiguresAndStopsAtTheCap) {
  // The rate is the base times the modifier plus the value: 2 * 1.5 + 1 = 4. The base is the
  // manager's own field, so it is set before the manager becomes active.
  Manager([](AbilityManager& m) { m.energyRate = 2; });
  AbilityManager::energyRateModifier = 1.5f;
  AbilityManager::energyRateValue = 1;  // 4 per second in all
  manager->energy = 50;
  std::vector<float> heard;
  Subscription s = AbilityManager::onUpdateEnergyE.Subscribe([&](float e) { heard.push_back(e); });
  Run(1);
  EXPECT_NEAR(manager->energy, 54, 1e-3);
  // One event goes out per step, and a second has 60 steps.
  ASSERT_EQ(heard.size(), 60u);
  EXPECT_EQ(heard.back(), manager->energy);

  manager->energy = 99;  // a quarter second from full
  heard.clear();
  Run(1);
  // Each step adds 4/60, so the missing 1 takes 15 steps, or a 16th if rounding leaves a sliver.
  // The exact comparison holds because the last step is cut off at the cap.
  EXPECT_EQ(manager->energy, 100);
  // A quarter second, give or take the last step's rounding.
  EXPECT_GE(heard.size(), 15u);
  EXPECT_LE(heard.size(), 16u);
  EXPECT_EQ(heard.back(), 100);
}

struct GainCase {
  const char* name;
  bool waveCleared;  // else a creep's death
  float chance, mod, val;
  float start, expected;
};

class AbilityEnergyGain : public AbilityTest, public ::testing::WithParamInterface<GainCase> {};

// Each conditional below yields an lvalue, so the three assignments write to the figures of
// whichever event the row tests.
TEST_P(AbilityEnergyGain, DrawsOnceAndGainsWithinTheCap) {
  const GainCase& c = GetParam();
  Manager();
  (c.waveCleared ? AbilityManager::energyGainWaveClearedChance : AbilityManager::energyGainCreepKilledChance) = c.chance;
  (c.waveCleared ? AbilityManager::energyGainWaveClearedMod : AbilityManager::energyGainCreepKilledMod) = c.mod;
  (c.waveCleared ? AbilityManager::energyGainWaveClearedVal : AbilityManager::energyGainCreepKilledVal) = c.val;
  manager->energy = c.start;
  int heard = 0;
  Subscription s = AbilityManager::onUpdateEnergyE.Subscribe([&](float) { ++heard; });

  // A copy of the level stream moved on by one draw is the state to expect. The copy is taken
  // after set-up so that earlier draws do not count, and the draw is due even at a chance of 0 or
  // 1, which keeps the stream in step whatever the perks are.
  Rng expectedStream = Random::Stream();
  expectedStream.NextU32();
  if (c.waveCleared) SpawnManager::onWaveClearedE.Raise(0);
  else Unit::onDeadE.Raise(0);
  EXPECT_FLOAT_EQ(manager->energy, c.expected);
  EXPECT_EQ(Random::Stream().StateHash(), expectedStream.StateHash());
  // No frame has run, so regeneration cannot have raised an event here either.
  EXPECT_EQ(heard, 0);
}

// The results are held between 0 and the cap: 95 + 15 stops at 100, and 50 - 80 stops at 0.
INSTANTIATE_TEST_SUITE_P(Gains, AbilityEnergyGain,
                         ::testing::Values(GainCase{"WaveSure", true, 1, 0.1f, 5, 50, 65},
                                           GainCase{"WaveNever", true, 0, 0.1f, 5, 50, 50},
                                           GainCase{"WaveToTheCap", true, 1, 0.1f, 5, 95, 100},
                                           GainCase{"KillSure", false, 1, 0, 3, 50, 53},
                                           GainCase{"KillNever", false, 0, 0, 3, 50, 50},
                                           GainCase{"KillLoss", false, 1, 0, -80, 50, 0}),
                         [](const ::testing::TestParamInfo<GainCase>& info) { return std::string(info.param.name); });

TEST_F(AbilityEnergy, ACapFollowsTheLevelsFigureAndThePerks) {
  Manager([](AbilityManager& m) { m.energyMax = 80; });
  EXPECT_EQ(manager->energyDefault, 80);
  AbilityManager::energyCapModifier = 1.5f;
  AbilityManager::energyCapValue = 10;
  // The cap becomes 80 * 1.5 + 10 = 130. Figures written directly are followed by this call, while
  // IncreaseEnergyCap brings the cap up to date itself.
  AbilityManager::UpdateEnergyCap();
  EXPECT_EQ(AbilityManager::GetMaximumEnergy(), 130);
  // A percentage is added to the modifier and does not compound: 80 * 1.75 + 10 = 150, where
  // compounding would give 160.
  AbilityManager::IncreaseEnergyCap(0.25f, _ModifierType::percentage);
  EXPECT_EQ(AbilityManager::GetMaximumEnergy(), 150);
  AbilityManager::IncreaseEnergyCap(5, _ModifierType::value);
  EXPECT_EQ(AbilityManager::GetMaximumEnergy(), 155);
}

TEST_F(AbilityEnergy, CooldownsRunOutWithOneReadyEventAndEachUseRaisesOne) {
  Manager();
  manager->energy = 100;
  int ready = 0, used = 0;
  Subscription r = AbilityManager::onAbilityReadyE.Subscribe([&] { ++ready; });
  Subscription u = AbilityManager::onAbilityActivateE.Subscribe([&] { ++used; });
  ASSERT_TRUE(Aim(glm::vec3(0)));
  ASSERT_EQ(AbilityManager::ActivateAbility(0), 0);  // 10 s
  EXPECT_EQ(used, 1);
  // The reads at 9.9 s and 10.1 s bracket the 10 s cooldown. It ends at exactly 0, and a further
  // second must not announce it again.
  Run(9.9);
  EXPECT_EQ(ready, 0);
  EXPECT_GT(Offered(0).cooldown, 0);
  Run(0.2);
  EXPECT_EQ(Offered(0).cooldown, 0);
  EXPECT_EQ(ready, 1);
  Run(1);
  EXPECT_EQ(ready, 1);

  // A refused use raises nothing.
  manager->energy = 0;
  // A fresh point is taken so that the refusal can only come from the empty bar, code 2.
  ASSERT_TRUE(Aim(glm::vec3(0)));
  EXPECT_EQ(AbilityManager::ActivateAbility(0), 2);
  EXPECT_EQ(used, 1);
}

TEST_F(AbilityEnergy, AnAbilityListedTwiceCoolsDownAtTheUsualPace) {
  Manager();
  // Upgrading an ability into one already offered lists that one twice.
  ASSERT_TRUE(AbilityManager::UpgradeAbility(2, 0));
  Offered(0).cooldown = 1;
  // Counting down once per list entry would use up the whole second in this half second; once per
  // ability leaves 0.5.
  Run(0.5);
  EXPECT_NEAR(Offered(0).cooldown, 0.5, 1e-3);
}

TEST_F(AbilityEnergy, ListensOnlyWhileActive) {
  const LevelStatics::Entry* events[] = {LevelStatics::Find("AbilityManager::onUpdateEnergyE"),
                                         LevelStatics::Find("AbilityManager::onAbilityActivateE"),
                                         LevelStatics::Find("AbilityManager::onAbilityReadyE"),
                                         LevelStatics::Find("Unit::onDeadE"),
                                         LevelStatics::Find("SpawnManager::onWaveClearedE")};
  // The events are looked up by name, and a name that is not registered would give null and crash
  // the loops below.
  for (const LevelStatics::Entry* e : events) ASSERT_NE(e, nullptr);
  Manager();
  for (const LevelStatics::Entry* e : events) EXPECT_EQ(e->listeners(), 1u) << e->name;
  // Deactivating must take the manager off every event, or an inactive manager would go on
  // reacting to kills and cleared waves.
  manager->object().SetActive(false);
  for (const LevelStatics::Entry* e : events) EXPECT_EQ(e->listeners(), 0u) << e->name;
}

// How many effect sources hold `clip` now.
int Playing(const AudioClip& clip) {
  // A slot that is not in use does not count, even if its source still points at the clip.
  int n = 0;
  for (const AudioObject& o : AudioManager::audioObject)
    if (o.inUse && o.source.get() && o.source->clip == &clip) ++n;
  return n;
}

TEST_F(AbilityEnergy, TheSoundHearsAFullBarAUseAndAnAbilityGettingReady) {
  AudioManager::Init();
  ASSERT_NE(AudioManager::audioManager, nullptr);
  // Process lifetime: the engine's sound service names a clip as late as
  // its own teardown, after the fixture's members are gone.
  static AudioClip full{"full", {}, 0.5, 1, 22050}, used{"used", {}, 0.5, 1, 22050}, ready{"ready", {}, 0.5, 1, 22050};
  AudioManager::audioManager->energyFullSound = &full;
  AudioManager::audioManager->abilityActivateSound = &used;
  AudioManager::audioManager->abilityReadySound = &ready;
  Manager();

  manager->energy = 99;  // regenerating, not yet full: no sound
  engine.RunFrame();
  EXPECT_EQ(Playing(full), 0);
  Run(0.5);
  EXPECT_EQ(Playing(full), 1);

  ASSERT_TRUE(Aim(glm::vec3(0)));
  ASSERT_EQ(AbilityManager::ActivateAbility(0), 0);  // Blast: 10 s
  // No frame has run since the use, so the sound starts within the call.
  EXPECT_EQ(Playing(used), 1);
  EXPECT_EQ(Playing(ready), 0);
  // The ready sound is read only a tenth of a second after the 10 s cooldown ends, while its slot
  // is still in use.
  Run(10.1);
  EXPECT_EQ(Playing(ready), 1);
}

}  // namespace
}  // namespace rd::test
