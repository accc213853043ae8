// What a build-point check found: whether a tower may go there, the
// snapped tile centre, the platform and which towers it offers. The build
// manager keeps the last one (BuildManager::GetBuildInfo) for the placement
// that may follow; the interface reads it to fill its build menu.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "paths/tower_availability.h"
#include "platform/core/enum_names.h"
#include "platform/core/live_table.h"

namespace rd {

class PlatformTD;

enum class _TileStatus : int32_t { NoPlatform = 0, Available = 1, Unavailable = 2, Blocked = 3 };

struct BuildableInfo {
  bool buildable = false;
  glm::vec3 position{0};  // the snapped tile centre
  Ref<PlatformTD> platform;
  std::vector<TowerAvailability> towerAvaiList;
};

}  // namespace rd

RD_ENUM_NAMES(rd::_TileStatus, "NoPlatform", "Available", "Unavailable", "Blocked")
