// One route across a platform for one path section: where creeps enter and
// leave the grid, the route in force with its tag, and the detour the last
// build test found. The platform owns these and is the only writer; the
// section holds a copy of the route in force (PathSection::SetSectionPath),
// which creeps read.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/live_table.h"

namespace rd {

class NodeTD;
class PathSection;
class PathTD;

class PathOnPlatform {
 public:
  Ref<PathTD> path;
  PathSection* thisWP = nullptr;
  PathSection* prevNeighbouringWP = nullptr;
  PathSection* nextNeighbouringWP = nullptr;
  NodeTD* startN = nullptr;
  NodeTD* endN = nullptr;
  std::vector<glm::vec3> currentPath;
  int pathID = 0;
  std::vector<glm::vec3> altPath;

  PathOnPlatform(PathTD* p, PathSection* section, PathSection* previous, PathSection* next);

  // Entry and exit nodes: the walkable nodes nearest to the neighbouring
  // sections (lower ID on a tie).
  void InitNode(const std::vector<NodeTD*>& nodeGraph);
  // The route in force and its tag, on this object and on the section.
  void SetPath(std::vector<glm::vec3> route, int id);
  // Smooths the route in force by the path finder's mode (and the section's copy).
  void SmoothPath();
};

}  // namespace rd
