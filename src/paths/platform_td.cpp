#include "paths/platform_td.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "paths/node_generator_td.h"
#include "paths/node_td.h"
#include "paths/path_finder_td.h"
#include "paths/path_section.h"
#include "paths/path_td.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/core/random.h"

namespace rd {

RD_REGISTER_COMPONENT(PlatformTD)

void PlatformTD::Describe(Fields<PlatformTD>& f) {
  f.Add("buildableType", &PlatformTD::buildableType);
  f.Add("specialBuildableID", &PlatformTD::specialBuildableID);
  f.Add("walkable", &PlatformTD::walkable);
  f.Add("graphGenerated", &PlatformTD::graphGenerated);
}

void PlatformTD::OnCreate() {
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
  graphGenerated = true;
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
  queue.push_back(section);
  c->InitNode(nodeGraph_);
  PathFinderTD::GetPath(c->startN, c->endN, nodeGraph_,
                        PathCallback::To<&PlatformTD::SetPath, &PlatformTD::searchLife_>(this));
}

void PlatformTD::OnDeactivate() {
  queue.clear();
  ++searchLife_;
}

void PlatformTD::SetPath(const std::vector<glm::vec3>& route) {
  if (queue.empty()) return;
  PathSection* section = queue.front();
  queue.erase(queue.begin());
  PathOnPlatform* c = FindPathObject(section);
  if (route.empty() || !c) return;
  c->SetPath(route, static_cast<int>(Random::Stream().NextU32() >> 1));
}

// ---- stubs until the building work lands ----
void PlatformTD::InitTowerList(const std::vector<TowerAvailability>& list) {
  for (const TowerAvailability& t : list) towerAvaiList.push_back(t.Clone());
}
bool PlatformTD::CheckForBlock(glm::vec3, int) { return false; }
NodeTD* PlatformTD::Build(glm::vec3, int, bool) { return nullptr; }
NodeTD* PlatformTD::Prebuild(glm::vec3, int) { return nullptr; }
void PlatformTD::UnBuild(NodeTD*, int) {}

}  // namespace rd
