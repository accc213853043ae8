/*
 * Checks damage over time, critical, stun and instant kill records on their own, without an engine
 * or a unit. The dot tests are plain arithmetic: a tick count, the damage of each tick, and a
 * total that must agree with both. The tests that roll a chance seed Random first, so each run
 * draws the same numbers.
 */
#include "units/unit_effects.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/core/random.h"

namespace rd {
namespace {

using DT = Dot::_DotType;

Dot MakeDot(DT type, float duration, float interval, float m1, float m2, float power = 2) {
  Dot d;
  d.dotType = type;
  d.duration = duration;
  d.interval = interval;
  d.modifier1 = m1;
  d.modifier2 = m2;
  d.power = power;
  return d;
}

// The count is duration / interval rounded to the nearest whole number, halves to the even side:
// 2.5 gives 2, 3.5 gives 4, and 0.2 / 0.5 = 0.4 gives no tick.
TEST(DotTest, TickCountRoundsHalvesToEvenAndRefusesNonPositiveIntervals) {
  struct Case {
    float duration, interval;
    int ticks;
  };
  const Case cases[] = {
      {2.5f, 1, 2}, {3, 0.5f, 6}, {3.5f, 1, 4}, {0.2f, 0.5f, 0}, {1, 0, 0}, {1, -0.5f, 0}, {0, 0.5f, 0},
  };
  for (const Case& c : cases) {
    Dot d = MakeDot(DT::FlatRate, c.duration, c.interval, 1, 0);
    EXPECT_EQ(d.TickCount(), c.ticks) << c.duration << " / " << c.interval;
    EXPECT_EQ(d.GetTotalDamage(), static_cast<float>(c.ticks)) << c.duration << " / " << c.interval;
  }
  EXPECT_FALSE(MakeDot(DT::FlatRate, 1, 0, 1, 0).IsApplicable());
}

// The linear rows fit modifier1 * t + modifier2 with t = tick * interval: tick 3 of the second row
// is 2 * 1.5 + 1 = 4. The inverse types give the same values in reverse order.
TEST(DotTest, EachCurveGivesItsTicks) {
  struct Case {
    Dot dot;
    std::vector<float> ticks;
  };
  const Case cases[] = {
      {MakeDot(DT::FlatRate, 2, 0.5f, 0.5f, 9), {0.5f, 0.5f, 0.5f, 0.5f}},
      {MakeDot(DT::Linear, 2, 0.5f, 2, 1), {2, 3, 4, 5}},
      {MakeDot(DT::InverseLinear, 2, 0.5f, 2, 1), {5, 4, 3, 2}},
      {MakeDot(DT::Exponential, 3, 1, 1, 0, 2), {1, 4, 9}},
      {MakeDot(DT::InverseExponential, 3, 1, 1, 0, 2), {9, 4, 1}},
      // Never below zero, whatever the curve says.
      {MakeDot(DT::FlatRate, 2, 1, -3, 0), {0, 0}},
      {MakeDot(DT::Linear, 3, 1, -1, 1.5f), {0.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    float total = 0;
    for (size_t i = 0; i < c.ticks.size(); ++i) {
      EXPECT_FLOAT_EQ(c.dot.SampleDamage(static_cast<int>(i) + 1), c.ticks[i])
          << "type " << static_cast<int>(c.dot.dotType) << " tick " << i + 1;
      total += c.ticks[i];
    }
    // The total sums the clamped ticks: the last row gives 0.5, not 0.5 - 0.5 - 1.5.
    EXPECT_FLOAT_EQ(c.dot.GetTotalDamage(), total) << "type " << static_cast<int>(c.dot.dotType);
  }
}

TEST(EffectRecordTest, ClonesCopyTheirFieldsButNeitherStackingNorPerks) {
  Dot d = MakeDot(DT::Exponential, 4, 0.25f, 3, 2, 1.5f);
  d.stackable = true;
  Dot dc = d.Clone();
  EXPECT_FALSE(dc.stackable);
  EXPECT_EQ(dc.dotType, d.dotType);
  EXPECT_EQ(dc.duration, 4);
  EXPECT_EQ(dc.interval, 0.25f);
  EXPECT_EQ(dc.modifier1, 3);
  EXPECT_EQ(dc.modifier2, 2);
  EXPECT_EQ(dc.power, 1.5f);

  Critical c;
  c.chance = 0.2f;
  c.dmgModifier = 1.5f;
  c.dmgBonus = 3;
  c.AddPerkChance(0.1f);
  c.AddPerkDmgMod(0.5f);
  c.AddPerkDmgVal(2);
  EXPECT_FLOAT_EQ(c.GetPerkDmgMod(), 1.5f);
  Critical cc = c.Clone();
  EXPECT_EQ(cc.chance, 0.2f);
  EXPECT_EQ(cc.dmgModifier, 1.5f);
  EXPECT_EQ(cc.dmgBonus, 3);
  // Clone leaves the perk part empty on the source as well: the damage modifier of c starts from
  // 1, read 1.5 above and is back at 1 here.
  for (const Critical* r : {&cc, &c}) {
    EXPECT_EQ(r->GetPerkChance(), 0);
    EXPECT_EQ(r->GetPerkDmgMod(), 1);
    EXPECT_EQ(r->GetPerkDmgVal(), 0);
  }
  // The source keeps its own part.
  EXPECT_EQ(c.chance, 0.2f);
}

TEST(EffectRecordTest, ChanceRollsAreCertainAtOneAndImpossibleAtZero) {
  Random::Seed(11);
  Stun sure{1, 0.5f}, never{0, 0.5f}, instant{1, 0};
  // The second number is the share of full HP at or below which the kill may happen: 3 of 10
  // qualifies, 3.5 of 10 does not.
  InstantKill on{1, 0.3f}, off{0, 0.3f};
  for (int i = 0; i < 200; ++i) {
    EXPECT_TRUE(sure.IsApplicable());
    EXPECT_FALSE(never.IsApplicable());
    EXPECT_FALSE(instant.IsApplicable());  // no duration, no stun
    EXPECT_TRUE(on.IsApplicable(3, 10));   // at the threshold
    EXPECT_FALSE(on.IsApplicable(3.5f, 10));
    EXPECT_FALSE(off.IsApplicable(1, 10));
  }
  EXPECT_TRUE(on.IsOn());
  EXPECT_FALSE(off.IsOn());
  EXPECT_FALSE((InstantKill{1, 0}).IsOn());
}

TEST(EffectRecordTest, AHalfChanceStunLandsAboutHalfTheTime) {
  Random::Seed(3);
  Stun s{0.5f, 1};
  int landed = 0;
  for (int i = 0; i < 4000; ++i) landed += s.IsApplicable() ? 1 : 0;
  // The expected count is 2000 with a standard deviation of about 32, so the bounds lie some six
  // deviations out.
  EXPECT_GT(landed, 1800);
  EXPECT_LT(landed, 2200);
}

}  // namespace
}  // namespace rd
