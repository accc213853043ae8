/*
 * Defines the global multipliers, each starting at the neutral 1, so a figure multiplied by one
 * stays unchanged until some code assigns another value, which then outlasts the level.
 */
#include "level/services/global_stats_modifier.h"

#include "level/services/level_statics.h"

namespace rd {

RD_PROCESS_STATIC(float, GlobalStatsModifier::TowerToCreepDmg, 1.0f);
RD_PROCESS_STATIC(float, GlobalStatsModifier::CreepToTowerDmg, 1.0f);
RD_PROCESS_STATIC(float, GlobalStatsModifier::TowerHP, 1.0f);
RD_PROCESS_STATIC(float, GlobalStatsModifier::CreepHP, 1.0f);
RD_PROCESS_STATIC(float, GlobalStatsModifier::TowerShield, 1.0f);
RD_PROCESS_STATIC(float, GlobalStatsModifier::CreepShield, 1.0f);
RD_PROCESS_STATIC(float, GlobalStatsModifier::CreepMoveSpd, 1.0f);

}  // namespace rd
