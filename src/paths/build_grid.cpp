/*
 * Gives the build cell's edge its one definition, as a level static.
 */
#include "paths/build_grid.h"

#include "level/services/level_statics.h"

namespace rd {

RD_LEVEL_STATIC(float, BuildGrid::gridSize, 1.5f);

}  // namespace rd
