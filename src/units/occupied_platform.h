// The grid cell of a platform that a tower stands on, so that selling or
// losing the tower frees exactly that cell. Towers on plain build points
// have none. It points at the platform's own objects and owns nothing.
#pragma once

namespace rd {

class PlatformTD;
class NodeTD;

struct OccupiedPlatform {
  PlatformTD* platform = nullptr;
  NodeTD* node = nullptr;
};

}  // namespace rd
