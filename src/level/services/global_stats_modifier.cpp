#include "level/services/global_stats_modifier.h"

namespace rd {

float GlobalStatsModifier::TowerToCreepDmg = 1.0f;
float GlobalStatsModifier::CreepToTowerDmg = 1.0f;
float GlobalStatsModifier::TowerHP = 1.0f;
float GlobalStatsModifier::CreepHP = 1.0f;
float GlobalStatsModifier::TowerShield = 1.0f;
float GlobalStatsModifier::CreepShield = 1.0f;
float GlobalStatsModifier::CreepMoveSpd = 1.0f;

}  // namespace rd
