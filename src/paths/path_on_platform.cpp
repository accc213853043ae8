#include "paths/path_on_platform.h"

#include <utility>

#include "paths/node_td.h"
#include "paths/path_finder_td.h"
#include "paths/path_section.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"

namespace rd {

PathOnPlatform::PathOnPlatform(PathTD* p, PathSection* section, PathSection* previous, PathSection* next)
    : path(p), thisWP(section), prevNeighbouringWP(previous), nextNeighbouringWP(next) {}

// Stub until the grid lands: no nodes, so no entry or exit.
void PathOnPlatform::InitNode(const std::vector<NodeTD*>& nodeGraph) {
  startN = endN = nullptr;
  (void)nodeGraph;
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
