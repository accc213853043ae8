// The attack routines of each tower type: turret fire with clip, reload and
// shoot delay; the area pulse; the directional cone blast; support buffing;
// resource income; mines. The members live on UnitTower (unit_tower.h);
// their definitions are in tower_routines.cpp.
//
// Every routine runs on the tower's object, waits while the tower is under
// construction or stunned, and stops with the tower.
#pragma once

#include "units/unit_tower.h"
