/*
 * Computes the numbers behind hit effects: how many ticks a damage-over-time record has, what each
 * tick deals, and whether a stun or instant kill lands. Every curve is built on the tick count,
 * and the total is the sum of the single ticks, so the three always agree. Chance rolls draw from
 * the shared level stream, so the number and order of draws affect later rolls.
 */
#include "units/unit_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/core/random.h"
#include "platform/core/rounding.h"

namespace rd {

namespace {
// A roll in [0, 1) from the level stream: a chance of 1 always applies and a
// chance of 0 never does. 24 bits, as the stream's own float conversion.
float Roll01() { return static_cast<float>(Random::Stream().NextU32() >> 8) * (1.0f / 16777216.0f); }
}  // namespace

void Dot::Describe(Fields<Dot>& f) {
  f.Add("dotType", &Dot::dotType);
  f.Add("duration", &Dot::duration);
  f.Add("interval", &Dot::interval);
  f.Add("modifier1", &Dot::modifier1);
  f.Add("modifier2", &Dot::modifier2);
  f.Add("power", &Dot::power);
  f.Add("stackable", &Dot::stackable);
}

int Dot::TickCount() const {
  // Keeps a zero interval out of the division below.
  if (!IsApplicable()) return 0;
  // The quotient is taken in float, as the durations are authored.
  const float q = duration / interval;
  return RoundHalfEven(q);
}

float Dot::SampleDamage(int i) const {
  const int n = TickCount();
  float dmg = 0;
  switch (dotType) {
    case _DotType::FlatRate:
      dmg = modifier1;
      break;
    case _DotType::Linear:
      dmg = modifier2 + modifier1 * (interval * static_cast<float>(i));
      break;
    case _DotType::Exponential:
      dmg = modifier2 + modifier1 * std::pow(interval * static_cast<float>(i), power);
      break;
    // Mirrors Linear: with the defaults (n = 6, interval 0.5) tick 1 uses 0.5 * 6 and deals 2.5,
    // tick 6 uses 0.5 * 1 and deals 1.25.
    case _DotType::InverseLinear:
      dmg = modifier2 + modifier1 * (interval * static_cast<float>(n - i + 1));
      break;
    case _DotType::InverseExponential:
      dmg = modifier2 + modifier1 * std::pow(interval * static_cast<float>(n - i + 1), power);
      break;
  }
  // NaN (a negative base to a fractional power) counts as no damage.
  return dmg > 0 ? dmg : 0;
}

float Dot::GetTotalDamage() const {
  const int n = TickCount();
  float total = 0;
  // Ticks count from 1; a count of 0 or less leaves the total at 0.
  for (int i = 1; i <= n; ++i) total += SampleDamage(i);
  return total;
}

Dot Dot::Clone() const {
  Dot d = *this;
  d.stackable = false;
  return d;
}

void Slow::Describe(Fields<Slow>& f) {
  f.Add("duration", &Slow::duration);
  f.Add("slowFactor", &Slow::slowFactor);
  f.Add("timeEnd", &Slow::timeEnd);
}

void Stun::Describe(Fields<Stun>& f) {
  f.Add("chance", &Stun::chance);
  f.Add("duration", &Stun::duration);
}

// The duration is tested first, so a stun without one draws nothing from the stream.
bool Stun::IsApplicable() const { return duration > 0 && Roll01() < chance; }

void InstantKill::Describe(Fields<InstantKill>& f) {
  f.Add("chance", &InstantKill::chance);
  f.Add("HPThreshold", &InstantKill::HPThreshold);
}

// Draws only at or below the threshold; 0 / 0 is NaN, fails the comparison and never kills.
bool InstantKill::IsApplicable(float HP, float fullHP) const { return HP / fullHP <= HPThreshold && Roll01() < chance; }

void Critical::Describe(Fields<Critical>& f) {
  f.Add("chance", &Critical::chance);
  f.Add("dmgModifier", &Critical::dmgModifier);
  f.Add("dmgBonus", &Critical::dmgBonus);
  f.Add("perkChance", &Critical::perkChance);
  f.Add("perkDmgMod", &Critical::perkDmgMod);
  f.Add("perkDmgVal", &Critical::perkDmgVal);
}

Critical Critical::Clone() {
  Critical c;
  c.chance = chance;
  c.dmgModifier = dmgModifier;
  c.dmgBonus = dmgBonus;
  // Resets from a fresh record, so the multiplier returns to 1, not 0.
  const Critical defaults;
  perkChance = defaults.perkChance;
  perkDmgMod = defaults.perkDmgMod;
  perkDmgVal = defaults.perkDmgVal;
  return c;
}

}  // namespace rd
