// Set-up shared by the platform and node-grid suites: a fresh level (statics
// back at their start, a build grid size chosen per test), slabs made the way
// content makes them (a unit box scaled to the platform's size, so its top
// lies half a unit above its centre), obstacles and towers as plain boxes on
// a chosen layer, and a path that crosses one or more platforms.
#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "paths/build_grid.h"
#include "paths/node_generator_td.h"
#include "paths/node_td.h"
#include "paths/path_finder_td.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"

namespace rd::test {

class PlatformWorld {
 public:
  explicit PlatformWorld(float gridSize = 2) {
    LevelStatics::ResetAll();
    BuildGrid::Publish(gridSize);
  }
  ~PlatformWorld() { LevelStatics::ResetAll(); }
  PlatformWorld(const PlatformWorld&) = delete;
  PlatformWorld& operator=(const PlatformWorld&) = delete;

  // A slab `size` wide (x) and deep (z), centred at `at`, one unit thick.
  PlatformTD* Slab(glm::vec3 at, float sizeX, float sizeZ, const std::string& name = "Platform") {
    Object* o = engine.CreateObject(name);
    o->transform().SetPosition(at);
    o->transform().SetLocalScale({sizeX, 1, sizeZ});
    o->AddComponent<BoxCollider>();
    auto* p = o->AddComponent<PlatformTD>();
    engine.RunFrame();
    return p;
  }

  // A box of `size` at `at` on `layer` (0: an obstacle for the grid).
  Object* Box(glm::vec3 at, glm::vec3 size, int layer = 0, const std::string& name = "Box") {
    Object* o = engine.CreateObject(name);
    o->SetLayer(layer);
    o->transform().SetPosition(at);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    box->Refresh();
    engine.RunFrame();
    return o;
  }

  Object* Point(glm::vec3 at) {
    Object* o = engine.CreateObject("wp");
    o->transform().SetPosition(at);
    return o;
  }

  // A path over `waypoints` (points and platform objects), started: its
  // platforms are hooked up and their first routes requested.
  PathTD* Path(std::vector<Object*> waypoints, const std::string& name = "Path") {
    Object* o = engine.CreateObject(name);
    o->SetActive(false);
    auto* p = o->AddComponent<PathTD>();
    p->waypoints.assign(waypoints.begin(), waypoints.end());
    p->generatePathObject = false;
    o->SetActive(true);
    engine.RunFrame();
    return p;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }

  static std::vector<int> IdsOf(const std::vector<NodeTD*>& nodes) {
    std::vector<int> ids;
    for (const NodeTD* n : nodes) ids.push_back(n ? n->ID : -1);
    return ids;
  }

  Engine engine{EngineOptions{}};
};

}  // namespace rd::test
