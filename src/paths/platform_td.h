// A buildable slab. Every platform lists the towers that may be built on
// it; a platform that a path crosses is walkable and carries a grid of
// nodes (node_generator_td.h) and, per crossing section, a route object
// (path_on_platform.h). Towers built on a walkable platform make their
// cells unwalkable, and the platform swaps in new routes, each under a new
// tag, so creeps on it re-route; the build test (CheckForBlock) asks first
// whether a tower would cut any route.
//
// Paths hook each platform section up before their first frame
// (SetPathObject, walkable, GenerateNode once, SearchForNewPath). The build
// manager registers it, tests and builds; a tower leaving calls UnBuild.
// It knows towers only as a footprint and a mine flag: the caller records
// the returned cell on the tower. The route requests it makes wait in
// `queue`, answered in request order; an answer for a request made before a
// newer route was installed is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "paths/node_td.h"
#include "paths/path_on_platform.h"
#include "paths/tower_availability.h"
#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

class NodeTD;
class PathSection;
class PathTD;

class PlatformTD : public Component {
  RD_COMPONENT(PlatformTD)
 public:
  // ---- designer fields ----
  std::vector<int> buildableType{0};  // tower types; not consulted by the rules
  std::vector<int> specialBuildableID;
  bool walkable = false;  // some path crosses it
  bool GizmoShowNodes = true, GizmoShowPath = true;

  // ---- state ----
  std::vector<TowerAvailability> towerAvaiList;
  bool graphGenerated = false;
  std::vector<PathOnPlatform> pathObjects;
  NodeTD* nextBuildNode = nullptr;  // chosen by the last CheckForBlock
  std::vector<PathSection*> queue;  // sections whose routes are in flight, oldest first

  static void Describe(Fields<PlatformTD>& f);

  // ---- hook-up by paths (virtual so tests can stand in their own) ----
  virtual void SetPathObject(PathTD* path, PathSection* section, PathSection* previous, PathSection* next);
  void SetWalkable(bool flag) { walkable = flag; }
  bool IsWalkable() const { return walkable; }
  virtual void GenerateNode(float heightOffset);
  virtual bool IsNodeGenerated() const { return graphGenerated; }
  // Asks for the route of that section; it arrives through SetPath, in this
  // call or frames later. A section never given by SetPathObject is ignored.
  virtual void SearchForNewPath(PathSection* section);
  const std::vector<NodeTD*>& GetNodeGraph() const { return nodeGraph_; }
  NodeTD* GetNearestNode(glm::vec3 point) const;

  // The finder's answer to the oldest request in `queue`.
  void SetPath(const std::vector<glm::vec3>& route);

  // ---- the build manager's side ----
  void InitTowerList(const std::vector<TowerAvailability>& list);
  // Whether a tower at `pos` would cut a route; prepares each route
  // object's altPath and nextBuildNode for the Build that may follow.
  bool CheckForBlock(glm::vec3 pos, int footprint);
  // A tower the player placed at `point`: blocks its cells and swaps or
  // re-requests the routes. Returns the cell the tower now occupies, or
  // null when it occupies none (not walkable, or a mine).
  NodeTD* Build(glm::vec3 point, int footprint, bool isMine);
  // A tower standing in the level at load; null when there is no grid.
  NodeTD* Prebuild(glm::vec3 point, int footprint);
  // A tower leaving the cell it occupied.
  void UnBuild(NodeTD* node, int footprint = 0);

 protected:
  void OnCreate() override;
  void OnDeactivate() override;

  // ---- private state of the grid and routes (platform_td.cpp) ----
 private:
  std::vector<std::unique_ptr<NodeTD>> nodes_;
  std::vector<NodeTD*> nodeGraph_;
  PathOnPlatform* FindPathObject(const PathSection* section);
  // Bumped when a route is installed other than through `queue` and when
  // the platform goes inactive; requests made under an older version are
  // dropped on arrival.
  uint32_t searchLife_ = 0;
  // Empties `queue` and bumps searchLife_ together, so what waits there and
  // what the finder will still deliver stay the same list.
  void DropRequests();
  void RequestAll();  // a new route for every path object
  void SetWalkableCells(NodeTD* node, int footprint, bool flag);
  void LogNoRoute(const PathOnPlatform& c) const;
  // The `--dump` view: walkable flags by node ID ('1'/'0', rows split by
  // '/'), and each path object's route in force as the IDs of the nodes
  // nearest its points. Rebuilt whenever either changes.
  void RefreshDump();
  int columns_ = 0;
  std::string dumpGrid_;
  std::vector<std::vector<int>> dumpRoutes_;
};

}  // namespace rd
