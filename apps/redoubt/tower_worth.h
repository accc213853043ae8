// What the building players (autoplay_player.h, pointer_player.h) think a
// tower is worth: the damage per game second it deals to what it reaches, and
// the share of that which counts against the creeps watched so far. One taste
// for both, so a run through the pointer builds what the autoplay would have
// built. It reads the tower and its stat only and changes nothing.
#pragma once

#include <map>

namespace rd {

class UnitTower;
struct TowerStat;

// Damage per game second of a tower at stat `s`, with slows and damage
// over time as the extra time and damage they give.
float TowerStrength(const UnitTower& t, const TowerStat& s);

// Against the armour mix watched so far (`armourSeen`: armour type id ->
// sightings; plain armour before the first creep), and only the share of
// creeps the tower can aim at.
float TowerEffectiveness(const UnitTower& t, const std::map<int, double>& armourSeen, double flyingSeen,
                         double groundSeen);

}  // namespace rd
