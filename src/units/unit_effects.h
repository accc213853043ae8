// The small effect records that attackers carry and units apply: damage over
// time (Dot), slow, stun, instant kill and critical hits. They are plain
// value records built from their defaults and filled by tower and creep
// templates; the unit core (unit.h) runs them, the towers roll them.
//
// This file owns only the records' own arithmetic (tick counts, per-tick
// damage curves, chance rolls, perk parts and cloning). It does not touch
// units, and the random rolls come from the level stream (platform/core/random.h)
// so that a seeded level replays the same hits.
#pragma once

#include <cstdint>

#include "platform/core/field.h"

namespace rd {

// Damage over time: `duration` and `interval` in game seconds. The number of
// ticks is round(duration / interval), halves to even; the first tick lands
// at once, so N ticks span (N - 1) x interval seconds.
struct Dot {
  // The leading underscore is the game's naming of enumerations.
  enum class _DotType : int32_t { FlatRate = 0, Linear = 1, Exponential = 2, InverseLinear = 3, InverseExponential = 4 };

  _DotType dotType = _DotType::FlatRate;
  float duration = 3;
  float interval = 0.5f;
  float modifier1 = 0.5f;
  float modifier2 = 1;
  float power = 2;
  bool stackable = false;

  static void Describe(Fields<Dot>& f);

  // A dot whose interval is 0 or less has no tick count; units refuse it.
  bool IsApplicable() const { return interval > 0; }
  // round(duration / interval), halves to even; 0 when not applicable.
  int TickCount() const;
  // Damage of tick i (1-based), never below 0.
  float SampleDamage(int i) const;
  // Sum of every tick's damage; attackers apply a dot only when positive.
  float GetTotalDamage() const;
  // The curve and timing; the clone is never stackable.
  Dot Clone() const;
};

// Removes `slowFactor` of the speed for `duration` game seconds; `timeEnd`
// is the game time at which an applied slow expires.
struct Slow {
  float duration = 3;
  float slowFactor = 0.5f;
  float timeEnd = 0;

  static void Describe(Fields<Slow>& f);

  float GetTimeEnd() const { return timeEnd; }
  void SetTimeEnd(float t) { timeEnd = t; }
  Slow Clone() const { return *this; }
};

struct Stun {
  float chance = 0;    // 0..1
  float duration = 0;  // game seconds

  static void Describe(Fields<Stun>& f);

  // duration > 0 and a roll in [0, 1) below `chance`.
  bool IsApplicable() const;
  Stun Clone() const { return *this; }
};

struct InstantKill {
  float chance = 0;          // 0..1
  float HPThreshold = 0.3f;  // fraction of full HP at or below which it can apply

  static void Describe(Fields<InstantKill>& f);

  bool IsOn() const { return chance > 0 && HPThreshold > 0; }
  // HP / fullHP <= HPThreshold and a roll in [0, 1) below `chance`.
  bool IsApplicable(float HP, float fullHP) const;
  InstantKill Clone() const { return *this; }
};

// A tower's critical hit: its own part (chance, multiplier, bonus) from the
// template and a perk part added by perks at run time. perkDmgMod starts at
// 1 so that the plain multiplier is 1 when nothing else is set.
struct Critical {
  float chance = 0;
  float dmgModifier = 0;
  float dmgBonus = 0;
  float perkChance = 0;
  float perkDmgMod = 1;
  float perkDmgVal = 0;

  static void Describe(Fields<Critical>& f);

  void AddPerkChance(float v) { perkChance += v; }
  void AddPerkDmgMod(float v) { perkDmgMod += v; }
  void AddPerkDmgVal(float v) { perkDmgVal += v; }
  float GetPerkChance() const { return perkChance; }
  float GetPerkDmgMod() const { return perkDmgMod; }
  float GetPerkDmgVal() const { return perkDmgVal; }

  // Copies the template part. The perk part is not carried over: the clone
  // starts with default perk values, and so does this record afterwards,
  // because perks are re-applied to whichever record a tower level uses.
  Critical Clone();
};

}  // namespace rd

RD_ENUM_NAMES(rd::Dot::_DotType, "FlatRate", "Linear", "Exponential", "InverseLinear", "InverseExponential")
