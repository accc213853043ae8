#include "paths/platform_td.h"

#include <algorithm>
#include <string>

#include <glm/glm.hpp>

#include "level/services/layer_manager.h"
#include "paths/build_grid.h"
#include "paths/node_generator_td.h"
#include "paths/node_td.h"
#include "paths/path_finder_td.h"
#include "paths/path_section.h"
#include "paths/path_td.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/random.h"

namespace rd {

RD_REGISTER_COMPONENT(PlatformTD)

namespace {
// The two ends of the tag range; a tag is never 999999 itself.
constexpr int kTagLow = -999999;
constexpr int kTagHigh = 999999;

// A tag for a section's new route that a creep cannot mistake for the one
// it walks: drawn again while it equals the current one.
int NewTag(int current) {
  int tag = Random::Range(kTagLow, kTagHigh);
  while (tag == current) tag = Random::Range(kTagLow, kTagHigh);
  return tag;
}
}  // namespace

void PlatformTD::Describe(Fields<PlatformTD>& f) {
  f.Add("buildableType", &PlatformTD::buildableType);
  f.Add("specialBuildableID", &PlatformTD::specialBuildableID);
  f.Add("walkable", &PlatformTD::walkable);
  f.Add("graphGenerated", &PlatformTD::graphGenerated);
  // For designers reading a maze off `--dump`; the nodes' own flags and the
  // sections' routes already reach the state hash through the creeps that
  // walk them, so these stay out of it.
  f.Add("nodeGrid", &PlatformTD::dumpGrid_, false);
  f.Add("routes", &PlatformTD::dumpRoutes_, false);
}

void PlatformTD::OnCreate() {
  object().SetLayer(LayerManager::LayerPlatform());
  for (int& id : specialBuildableID) id = std::max(id, 0);
}

void PlatformTD::SetPathObject(PathTD* path, PathSection* section, PathSection* previous, PathSection* next) {
  std::erase_if(pathObjects, [&](const PathOnPlatform& c) { return !c.path || c.thisWP == section; });
  pathObjects.emplace_back(path, section, previous, next);
}

void PlatformTD::GenerateNode(float heightOffset) {
  nodes_ = NodeGeneratorTD::GenerateNode(*this, heightOffset);
  nodeGraph_.clear();
  for (auto& n : nodes_) nodeGraph_.push_back(n.get());
  const float g = BuildGrid::GetGridSize();
  columns_ = g > 0 ? static_cast<int>(transform().localScale().x / g) : 0;
  graphGenerated = true;
  RefreshDump();
}

PathOnPlatform* PlatformTD::FindPathObject(const PathSection* section) {
  for (PathOnPlatform& c : pathObjects)
    if (c.thisWP == section && c.path) return &c;
  return nullptr;
}

NodeTD* PlatformTD::GetNearestNode(glm::vec3 point) const {
  return PathFinderTD::GetNearestNode(point, nodeGraph_, 1);
}

void PlatformTD::SearchForNewPath(PathSection* section) {
  PathOnPlatform* c = FindPathObject(section);
  if (!c) return;
  c->InitNode(nodeGraph_);
  // A request the finder would drop (no engine, no walkable cell to start
  // or end on) must not wait in `queue`: the answers after it would pair
  // with the wrong sections.
  if (!c->startN || !c->endN || !PathFinderTD::Instance()) {
    LogNoRoute(*c);
    return;
  }
  queue.push_back(section);
  PathFinderTD::GetPath(c->startN, c->endN, nodeGraph_,
                        PathCallback::To<&PlatformTD::SetPath, &PlatformTD::searchLife_>(this));
}

void PlatformTD::OnDeactivate() { DropRequests(); }

void PlatformTD::DropRequests() {
  queue.clear();
  ++searchLife_;
}

void PlatformTD::SetPath(const std::vector<glm::vec3>& route) {
  if (queue.empty()) return;
  PathSection* section = queue.front();
  queue.erase(queue.begin());
  PathOnPlatform* c = FindPathObject(section);
  if (!c) return;
  if (route.empty()) {
    LogNoRoute(*c);
    return;
  }
  c->SetPath(route, NewTag(c->pathID));
  RefreshDump();
}

void PlatformTD::RequestAll() {
  // Copied first: a request answered inside the call may not touch the list,
  // but SearchForNewPath is open to subclasses.
  std::vector<PathSection*> sections;
  for (const PathOnPlatform& c : pathObjects)
    if (c.path) sections.push_back(c.thisWP);
  for (PathSection* s : sections) SearchForNewPath(s);
}

void PlatformTD::LogNoRoute(const PathOnPlatform& c) const {
  int index = -1;
  if (PathTD* p = c.path.get()) {
    const std::vector<PathSection>& sections = p->GetPath();
    for (size_t i = 0; i < sections.size(); ++i)
      if (&sections[i] == c.thisWP) index = static_cast<int>(i);
  }
  Log::Write("Platform " + object().DebugName() + ": no route across it for section " + std::to_string(index) +
             " of path " + (c.path ? c.path->object().DebugName() : std::string("(gone)")) +
             "; the route in force stays");
}

void PlatformTD::SetWalkableCells(NodeTD* node, int footprint, bool flag) {
  node->walkable = flag;
  for (NodeTD* n : PathFinderTD::GetNodeInFootprint(node, footprint)) n->walkable = flag;
  RefreshDump();
}

void PlatformTD::RefreshDump() {
  dumpGrid_.clear();
  for (size_t i = 0; i < nodeGraph_.size(); ++i) {
    if (i > 0 && columns_ > 0 && i % static_cast<size_t>(columns_) == 0) dumpGrid_ += '/';
    dumpGrid_ += nodeGraph_[i]->walkable ? '1' : '0';
  }
  dumpRoutes_.clear();
  for (const PathOnPlatform& c : pathObjects) {
    std::vector<int>& ids = dumpRoutes_.emplace_back();
    for (glm::vec3 p : c.currentPath) {
      const NodeTD* n = PathFinderTD::GetNearestNode(p, nodeGraph_, 0);
      ids.push_back(n ? n->ID : -1);
    }
  }
}

// ---- the build manager's side ----

void PlatformTD::InitTowerList(const std::vector<TowerAvailability>& list) {
  const bool fresh = towerAvaiList.empty();
  for (const TowerAvailability& t : list) {
    if (!fresh && std::any_of(towerAvaiList.begin(), towerAvaiList.end(),
                              [&](const TowerAvailability& own) { return own.ID == t.ID; }))
      continue;
    TowerAvailability copy = t.Clone();
    copy.enabledInLvl = true;
    towerAvaiList.push_back(copy);
  }
}

bool PlatformTD::CheckForBlock(glm::vec3 pos, int footprint) {
  const float h = BuildGrid::GetGridSize() / 2;
  nextBuildNode = GetNearestNode(pos);
  // A tower larger than its node may cover an entry or exit node that lies
  // farther than h from the tile: that blocks as surely as the tile itself.
  const std::vector<NodeTD*> covered = PathFinderTD::GetNodeInFootprint(nextBuildNode, footprint);
  auto coversEnd = [&](const NodeTD* end) {
    return end && (glm::distance(pos, end->pos) < h || std::find(covered.begin(), covered.end(), end) != covered.end());
  };
  const bool smoothing = PathFinderTD::IsPathSmoothingOn();
  bool blocked = false;
  for (PathOnPlatform& c : pathObjects) {
    if (!c.path) continue;
    if (coversEnd(c.startN) || coversEnd(c.endN)) return true;
    if (smoothing) {
      c.altPath = PathFinderTD::ForceSearch(c.startN, c.endN, nextBuildNode, nodeGraph_, footprint);
      if (c.altPath.empty()) return true;
      continue;
    }
    // Unsmoothed routes run through node centres, so only a route with a
    // point on the tile, or on a cell of the tower's footprint, can be cut.
    const bool near = std::any_of(c.currentPath.begin(), c.currentPath.end(), [&](glm::vec3 p) {
      return glm::distance(p, pos) < h ||
             std::any_of(covered.begin(), covered.end(), [&](const NodeTD* n) { return glm::distance(p, n->pos) < h; });
    });
    if (near) {
      c.altPath = PathFinderTD::ForceSearch(c.startN, c.endN, nextBuildNode, nodeGraph_, footprint);
      if (c.altPath.empty()) blocked = true;
    } else {
      c.altPath = c.currentPath;
    }
  }
  return blocked;
}

NodeTD* PlatformTD::Build(glm::vec3 point, int footprint, bool isMine) {
  if (!walkable || isMine) return nullptr;
  const float h = BuildGrid::GetGridSize() / 2;
  if (nextBuildNode && glm::distance(nextBuildNode->pos, point) < h) {
    NodeTD* node = nextBuildNode;
    // The test is spent: a second build on this tile without a new test
    // must not swap in routes that ignore the first tower.
    nextBuildNode = nullptr;
    SetWalkableCells(node, footprint, false);
    // Routes still on their way were searched without this tower; the
    // swapped-in ones are newer, so those answers are dropped.
    DropRequests();
    for (PathOnPlatform& c : pathObjects) {
      if (!c.path) continue;
      if (c.altPath.empty()) {
        LogNoRoute(c);
        continue;
      }
      c.SetPath(c.altPath, NewTag(c.pathID));
      c.SmoothPath();
    }
    RefreshDump();
    return node;
  }
  NodeTD* node = GetNearestNode(point);
  if (!node) return nullptr;
  SetWalkableCells(node, footprint, false);
  RequestAll();
  return node;
}

NodeTD* PlatformTD::Prebuild(glm::vec3 point, int footprint) {
  if (!graphGenerated || nodeGraph_.empty()) return nullptr;
  NodeTD* node = PathFinderTD::GetNearestNode(point, nodeGraph_, 0);
  if (!node) return nullptr;
  SetWalkableCells(node, footprint, false);
  RequestAll();
  return node;
}

void PlatformTD::UnBuild(NodeTD* node, int footprint) {
  if (!node) return;
  SetWalkableCells(node, footprint, true);
  RequestAll();
}

}  // namespace rd
