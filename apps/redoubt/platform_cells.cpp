/*
 * Turns a platform's world scale into whole cell counts, then places each cell by an offset in
 * world units, which is rotated and moved with the platform but not scaled again.
 */
#include "apps/redoubt/platform_cells.h"

#include <algorithm>
#include <cmath>

#include "building/build_manager.h"
#include "paths/platform_td.h"
#include "platform/core/transform.h"

namespace rd {

std::vector<glm::vec3> PlatformCellCentres(const PlatformTD& platform) {
  const float g = BuildManager::GetGridSize();
  const Transform& t = platform.transform();
  const glm::vec3 s = t.lossyScale();
  const int nx = std::max(1, static_cast<int>(std::lround(s.x / g)));
  const int nz = std::max(1, static_cast<int>(std::lround(s.z / g)));
  std::vector<glm::vec3> out;
  out.reserve(static_cast<size_t>(nx * nz));
  for (int iz = 0; iz < nz; ++iz)
    for (int ix = 0; ix < nx; ++ix) {
      // Four cells of size 2 give offsets -3, -1, 1, 3; three give -2, 0, 2.
      const glm::vec3 local((ix - (nx - 1) * 0.5f) * g, 0, (iz - (nz - 1) * 0.5f) * g);
      out.push_back(t.position() + t.rotation() * local);
    }
  return out;
}

}  // namespace rd
