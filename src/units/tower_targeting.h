// How a built tower finds its target: the all-around, directional-cone and
// straight-line scans with the five target priorities and their tie rules,
// turret and barrel aiming with the aim tolerance, and the line-of-sight
// test. The members live on UnitTower (unit_tower.h); their definitions are
// in tower_targeting.cpp.
//
// A scan runs once a frame with one overlap (or one sweep) and allocates
// nothing once its scratch list has grown. It only reads the candidates.
#pragma once

#include "units/unit_tower.h"
