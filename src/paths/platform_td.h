// A buildable slab that a path crosses. Only the face a path meets is here:
// the path hooks each platform section up (SetPathObject, walkable,
// GenerateNode once, SearchForNewPath) and creeps re-route over the
// platform's node graph. The grid itself, the route search, blocking and
// maze building come with the building work; until then a platform has no
// nodes and never delivers a route, and creeps that reach it wait on the
// spot, which is the behaviour an unreachable route has anyway.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

class NodeTD;
class PathSection;
class PathTD;

class PlatformTD : public Component {
  RD_COMPONENT(PlatformTD)
 public:
  bool walkable = false;  // some path crosses it
  bool graphGenerated = false;

  static void Describe(Fields<PlatformTD>& f);

  // A path crossing this platform: `section` is its platform section and
  // `previous`/`next` its neighbours in the path (itself at either end).
  void SetPathObject(PathTD* path, PathSection* section, PathSection* previous, PathSection* next);
  void SetWalkable(bool flag) { walkable = flag; }
  void GenerateNode(float heightOffset);
  bool IsNodeGenerated() const { return graphGenerated; }
  // Asks for the route of that section; the answer arrives through the
  // section's SetSectionPath, now or frames later.
  void SearchForNewPath(PathSection* section);
  const std::vector<NodeTD*>& GetNodeGraph() const { return nodeGraph_; }

 private:
  std::vector<NodeTD*> nodeGraph_;
};

}  // namespace rd
