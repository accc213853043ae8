#include "paths/path_on_platform.h"

#include <utility>

#include "paths/node_td.h"
#include "paths/path_finder_td.h"
#include "paths/path_section.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"
#include "platform/core/log.h"
#include "platform/core/object.h"

namespace rd {

PathOnPlatform::PathOnPlatform(PathTD* p, PathSection* section, PathSection* previous, PathSection* next)
    : path(p), thisWP(section), prevNeighbouringWP(previous), nextNeighbouringWP(next) {}

namespace {
// Where a neighbouring section stands: a platform by its slab's centre, a
// point by its waypoint. `mark` goes to the log for a platform.
glm::vec3 Anchor(const PathSection* section, const char* mark) {
  if (const PlatformTD* p = section ? section->platform.get() : nullptr) {
    Log::Write(mark);
    return p->transform().position();
  }
  return section ? section->pos : glm::vec3(0);
}
}  // namespace

void PathOnPlatform::InitNode(const std::vector<NodeTD*>& nodeGraph) {
  startN = PathFinderTD::GetNearestNode(Anchor(prevNeighbouringWP, "dong"), nodeGraph, 1);
  endN = PathFinderTD::GetNearestNode(Anchor(nextNeighbouringWP, "ding"), nodeGraph, 1);
}

void PathOnPlatform::SetPath(std::vector<glm::vec3> route, int id) {
  currentPath = route;
  pathID = id;
  if (thisWP) thisWP->SetSectionPath(std::move(route), id);
}

void PathOnPlatform::SmoothPath() {
  PathFinderTD::SmoothPath(currentPath);
  if (thisWP) thisWP->SetSectionPath(currentPath, pathID);
}

}  // namespace rd
