// What one hit of a tower does: the critical rule, the instant kill and its
// cooldown, the shield rules, the damage roll with the perk modifiers and the
// effects that follow, the hit worked out in advance (AttackInfo), the splash
// a landing shot hands back, and the experience hits earn. The members live
// on UnitTower (unit_tower.h); their definitions are in tower_hit.cpp.
//
// The random draws come from the level stream in a fixed order per hit, so a
// seeded level replays the same hits. Damage itself is carried out by the
// unit core (unit.h); nothing here writes a unit's HP directly.
#pragma once

#include "units/unit_tower.h"
