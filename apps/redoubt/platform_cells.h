// Where the cells of a build platform stand, as the build manager's snapping
// lays them out, for the players that pick cells to build on
// (autoplay_player.h, pointer_player.h). It reads the platform's transform
// and the grid size only.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

namespace rd {

class PlatformTD;

// Every cell centre, row by row from the platform's local -x, -z corner:
// whole multiples of a cell from the centre for an odd count, half a cell
// off for an even one. Platforms are fitted to whole cells when the manager
// is created, so the count is the scale over the cell size (at least 1).
std::vector<glm::vec3> PlatformCellCentres(const PlatformTD& platform);

}  // namespace rd
