/*
 * Checks timed status on a creep: dots, slows, stuns, immunity, healing and shield recharge. Each
 * test applies an effect, runs game time up to a point between expected changes, and reads HP,
 * shield or the status fields. OverlayRecorder collects one damage text per tick that lands, so
 * the number of ticks can be checked apart from the damage. Several tests apply a second effect
 * while the first still runs, because each kind combines by its own rule.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "units/unit_test_support.h"

namespace rd {
namespace {

using test::MakeUnit;
using test::OverlayRecorder;
using test::RunSeconds;

class UnitStatusTest : public ::testing::Test {
 protected:
  test::NeutralWorld neutral;
  Engine engine{EngineOptions{}};

  UnitCreep* Creep(float hp = 100, float shield = 0) {
    return MakeUnit<UnitCreep>(engine, [&](UnitCreep& c) {
      c.HPAttribute.fullHPDefault = hp;
      c.HPAttribute.fullShieldDefault = shield;
    });
  }
  // dotType is left at its default, which the tests rely on to be the flat curve: perTick at each
  // tick.
  static Dot Flat(float perTick, float duration, float interval, bool stackable = false) {
    Dot d;
    d.modifier1 = perTick;
    d.duration = duration;
    d.interval = interval;
    d.stackable = stackable;
    return d;
  }
};

TEST_F(UnitStatusTest, ADotTicksOnceAtOnceAndThenEveryInterval) {
  UnitCreep* c = Creep();
  OverlayRecorder rec;
  c->ApplyDot(Flat(2, 3, 0.5f), 0);  // 6 ticks over 2.5 s
  EXPECT_EQ(rec.seen.size(), 1u);
  EXPECT_FLOAT_EQ(c->GetCurrentHP(), 98);
  // Stops a quarter second short of the next tick, so frame rounding cannot move a tick across the
  // check.
  RunSeconds(engine, 1.25);  // ticks at 0.5 and 1.0
  EXPECT_EQ(rec.seen.size(), 3u);
  RunSeconds(engine, 3);
  EXPECT_EQ(rec.seen.size(), 6u);
  EXPECT_FLOAT_EQ(c->GetCurrentHP(), 88);
  EXPECT_FALSE(c->currentDot.has_value());
}

TEST_F(UnitStatusTest, DotTicksGoThroughTheFullDamagePath) {
  // The factors are indexed by damage type, so type 1 is halved and 4 becomes 2. The shield of 3
  // absorbs the first tick and half of the second, and the remaining 1 reaches HP, leaving 99.
  DamageTable::armorTypes = {ArmorType(0, "Half", "", {1, 0.5f})};
  DamageTable::dmgTypes = {DamageType{0, "A", ""}, DamageType{1, "B", ""}};
  UnitCreep* c = Creep(100, 3);
  c->ApplyDot(Flat(4, 2, 1), 1);  // 2 ticks of 2 after the armor factor
  RunSeconds(engine, 1.5);
  EXPECT_FLOAT_EQ(c->GetCurrentShield(), 0);
  EXPECT_FLOAT_EQ(c->GetCurrentHP(), 99);
}

TEST_F(UnitStatusTest, ANonStackableDotRestartsWithTheNewCountButKeepsItsOwnCurve) {
  UnitCreep* c = Creep();
  OverlayRecorder rec;
  c->ApplyDot(Flat(1, 3, 0.5f), 0);
  RunSeconds(engine, 0.75);  // ticks at 0 and 0.5
  ASSERT_EQ(rec.seen.size(), 2u);
  // The running dot takes over only the new count and damage type. No tick lands in this call: 2
  // ticks so far plus 4 more make 6, so HP ends at 94.
  c->ApplyDot(Flat(5, 1, 0.25f), 1);  // 4 ticks, but of the running dot: 1 each, 0.5 s apart
  EXPECT_EQ(c->dotTick, 1);
  EXPECT_EQ(c->dotTickMax, 4);
  EXPECT_EQ(c->currentDotDmgType, 1);
  RunSeconds(engine, 1.2);  // ticks at 1.0 and 1.5
  EXPECT_EQ(rec.seen.size(), 4u);
  RunSeconds(engine, 3);
  EXPECT_EQ(rec.seen.size(), 6u);
  EXPECT_FLOAT_EQ(c->GetCurrentHP(), 94);
  EXPECT_FALSE(c->currentDot.has_value());
}

TEST_F(UnitStatusTest, StackableDotsRunSideBySide) {
  UnitCreep* c = Creep();
  c->ApplyDot(Flat(1, 3, 0.5f, true), 0);
  c->ApplyDot(Flat(1, 3, 0.5f, true), 0);
  c->ApplyDot(Flat(3, 1, 1), 0);  // and a non-stackable one next to them: 1 tick
  RunSeconds(engine, 4);
  EXPECT_FLOAT_EQ(c->GetCurrentHP(), 100 - 12 - 3);
}

TEST_F(UnitStatusTest, ADotWithoutAPositiveIntervalIsNeverApplied) {
  for (float interval : {0.0f, -0.5f}) {
    for (bool stackable : {false, true}) {
      UnitCreep* c = Creep();
      OverlayRecorder rec;
      c->ApplyDot(Flat(5, 3, interval, stackable), 0);
      RunSeconds(engine, 0.5);
      EXPECT_EQ(c->GetCurrentHP(), 100) << interval << (stackable ? " stackable" : "");
      EXPECT_TRUE(rec.seen.empty());
      EXPECT_FALSE(c->currentDot.has_value());
      // A good dot afterwards still works, and a bad one neither stops nor
      // restarts it.
      c->ApplyDot(Flat(5, 2, 1), 0);
      EXPECT_EQ(c->GetCurrentHP(), 95);
      c->ApplyDot(Flat(5, 3, interval, stackable), 0);
      // The refused dot leaves the running count at 2 / 1 = 2, so one more tick takes HP from 95
      // to 90.
      EXPECT_EQ(c->dotTickMax, 2);
      RunSeconds(engine, 3);
      EXPECT_EQ(c->GetCurrentHP(), 90) << interval << (stackable ? " stackable" : "");
    }
  }
}

TEST_F(UnitStatusTest, TheStrongestSlowCountsAndTheModifierEasesBack) {
  UnitCreep* c = Creep();
  Slow weak{3, 0.3f}, strong{1, 0.6f};
  c->ApplySlow(weak);
  c->ApplySlow(strong);
  // The modifier eases rather than jumps, hence the wait. The stronger slow gives 1 - 0.6 = 0.4;
  // multiplied with the weak one it would be 0.28.
  RunSeconds(engine, 0.8);
  EXPECT_NEAR(c->GetSlowModifier(), 0.4f, 1e-3);
  EXPECT_TRUE(c->slowRoutine);
  RunSeconds(engine, 1.2);  // the strong one is over
  EXPECT_NEAR(c->GetSlowModifier(), 0.7f, 1e-3);
  RunSeconds(engine, 2);
  EXPECT_NEAR(c->GetSlowModifier(), 1.0f, 1e-3);
  EXPECT_FALSE(c->slowRoutine);
  EXPECT_TRUE(c->slowEffect.empty());

  // Slowed again while still easing back: one routine takes over.
  c->ApplySlow(Slow{3, 0.5f});
  RunSeconds(engine, 0.05);
  c->ApplySlow(Slow{3, 0.5f});
  RunSeconds(engine, 1);
  // Two equal slows give 0.5, not 0.25.
  EXPECT_NEAR(c->GetSlowModifier(), 0.5f, 1e-3);

  UnitCreep* immune = MakeUnit<UnitCreep>(engine, [](UnitCreep& u) { u.immuneToSlow = true; });
  immune->ApplySlow(strong);
  RunSeconds(engine, 0.5);
  EXPECT_EQ(immune->GetSlowModifier(), 1);
}

TEST_F(UnitStatusTest, ALongerStunReplacesTheRemainderAndAShorterOneDoesNot) {
  UnitCreep* c = Creep();
  c->ApplyStun(3);
  EXPECT_TRUE(c->IsStunned());
  RunSeconds(engine, 2);
  EXPECT_NEAR(c->stunnedDuration, 1, 0.05);
  // About 1 s is left, so 2 replaces it and the stun ends 2 s from here, not 3. The 0.5 below is
  // less than the remainder and changes nothing.
  c->ApplyStun(2);
  EXPECT_FLOAT_EQ(c->stunnedDuration, 2);
  c->ApplyStun(0.5f);
  EXPECT_FLOAT_EQ(c->stunnedDuration, 2);
  RunSeconds(engine, 1.9);
  EXPECT_TRUE(c->IsStunned());
  RunSeconds(engine, 0.2);
  EXPECT_FALSE(c->IsStunned());
  c->ApplyStun(1);
  EXPECT_TRUE(c->IsStunned());
  RunSeconds(engine, 1.1);
  EXPECT_FALSE(c->IsStunned());

  UnitCreep* immune = MakeUnit<UnitCreep>(engine, [](UnitCreep& u) { u.immuneToStun = true; });
  immune->ApplyStun(5);
  EXPECT_FALSE(immune->IsStunned());
}

TEST_F(UnitStatusTest, ImmunityLastsItsDurationAndARenewalReplacesTheRemainder) {
  UnitCreep* c = Creep();
  c->ShieldUp(1);
  RunSeconds(engine, 0.5);
  c->ShieldUp(1);  // 1 s from now, not 1.5
  RunSeconds(engine, 0.9);
  // This is 1.4 s in, past the end of the first immunity, so only the renewal can block the hit.
  // Adding the remainder instead would keep the creep immune until 2 s, and the check at 1.6 s
  // would fail.
  c->ApplyDamage(10);
  EXPECT_EQ(c->GetCurrentHP(), 100);
  RunSeconds(engine, 0.2);
  EXPECT_FALSE(c->immunity);
  c->ApplyDamage(10);
  EXPECT_EQ(c->GetCurrentHP(), 90);
}

TEST_F(UnitStatusTest, RestoreHPHealsAboutItsValueOverHalfASecond) {
  UnitCreep* c = Creep();
  c->ApplyDamage(60);
  c->RestoreHP(20);
  RunSeconds(engine, 0.25);
  // HP starts from 40 and about half of the 20 has arrived by now, so it is near 50.
  EXPECT_GT(c->GetCurrentHP(), 45);
  EXPECT_LT(c->GetCurrentHP(), 55);
  RunSeconds(engine, 1);
  EXPECT_NEAR(c->GetCurrentHP(), 60, 1);
  c->RestoreHP(1000);
  RunSeconds(engine, 1);
  EXPECT_EQ(c->GetCurrentHP(), 100);  // never above full
}

TEST_F(UnitStatusTest, TheShieldRechargesAfterAQuietSpellAndNeverAfterBreaking) {
  UnitCreep* c = MakeUnit<UnitCreep>(engine, [](UnitCreep& u) {
    u.HPAttribute.fullShieldDefault = 10;
    u.HPAttribute.shieldStagger = 3;
    u.HPAttribute.shieldRechargeRate = 0.5f;
  });
  c->ApplyDamage(4);
  RunSeconds(engine, 2.9);
  // The 3 s stagger still has 0.1 s to run. Recharge then adds 0.5 a second, so the 2 s after it
  // bring 6 to 7.
  EXPECT_FLOAT_EQ(c->GetCurrentShield(), 6);
  RunSeconds(engine, 2.1);  // 2 s of recharge
  EXPECT_NEAR(c->GetCurrentShield(), 7, 0.05);
  c->ApplyShieldDamage(1, 0);  // a shield hit restarts the wait
  RunSeconds(engine, 2.9);
  EXPECT_NEAR(c->GetCurrentShield(), 6, 0.05);
  // The missing 4 take 8 s at 0.5 a second; the time left over shows that recharge stops at the
  // full value.
  RunSeconds(engine, 20);
  EXPECT_FLOAT_EQ(c->GetCurrentShield(), 10);

  // Breaking sets the full value to 0 too, which leaves nothing to recharge to.
  c->BreakShield();
  RunSeconds(engine, 10);
  EXPECT_EQ(c->GetCurrentShield(), 0);
  EXPECT_EQ(c->GetFullShield(), 0);
}

}  // namespace
}  // namespace rd
