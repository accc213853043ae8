// Set-up shared by the creep suites: a fresh level (every static at its start,
// a pool host, a resource manager with one kind), paths built from point
// objects and platforms the way content lists them, creeps made through
// MakeUnit and put on a path, a route finder that keeps the questions for the
// test to answer, and stepping helpers.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "level/level_test_support.h"
#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "level/services/resource_manager.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"
#include "platform/core/object.h"
#include "units/creep_route_finder.h"
#include "units/unit_test_support.h"

namespace rd::test {

// Keeps every question; the test answers (or not) when it likes.
class HeldRouteFinder final : public CreepRouteFinder {
 public:
  struct Question {
    glm::vec3 from, to;
    Answer answer;
  };
  HeldRouteFinder() { Install(this); }
  ~HeldRouteFinder() override { Uninstall(this); }
  HeldRouteFinder(const HeldRouteFinder&) = delete;
  HeldRouteFinder& operator=(const HeldRouteFinder&) = delete;

  void GetPath(glm::vec3 from, glm::vec3 to, const std::vector<NodeTD*>&, Answer answer) override {
    questions.push_back({from, to, std::move(answer)});
  }
  std::vector<Question> questions;
};

class CreepTest : public ::testing::Test {
 protected:
  CreepTest() {
    LevelStatics::ResetAll();
    ObjectPoolManager::Init();
    Object* level = engine.CreateObject("Level");
    resources = level->AddComponent<ResourceManager>();
    *resources->resources = {Resource{}};
    ResourceManager::resourceManager = resources;
  }
  ~CreepTest() override { LevelStatics::ResetAll(); }

  // A waypoint: a plain point, or a platform when `platform` is set.
  Object* Waypoint(glm::vec3 pos, bool platform = false) {
    Object* o = engine.CreateObject(platform ? "Platform" : "Point");
    o->transform().SetPosition(pos);
    if (platform) {
      // Paths tell platforms by their layer.
      o->SetLayer(LayerManager::LayerPlatform());
      o->AddComponent<PlatformTD>();
    }
    return o;
  }

  PathTD* Path(std::initializer_list<Object*> waypoints, float dynamicWP = 0) {
    Object* o = engine.CreateObject("Path");
    o->SetActive(false);
    auto* p = o->AddComponent<PathTD>();
    p->waypoints.assign(waypoints.begin(), waypoints.end());
    p->dynamicWP = dynamicWP;
    p->generatePathObject = false;
    o->SetActive(true);
    engine.RunFrame();  // the sections are built before the first frame
    return p;
  }
  PathTD* PointPath(std::initializer_list<glm::vec3> points, float dynamicWP = 0) {
    Object* o = engine.CreateObject("Path");
    o->SetActive(false);
    auto* p = o->AddComponent<PathTD>();
    p->waypoints.clear();
    for (glm::vec3 pt : points) p->waypoints.emplace_back(Waypoint(pt));
    p->dynamicWP = dynamicWP;
    p->generatePathObject = false;
    o->SetActive(true);
    engine.RunFrame();
    return p;
  }

  UnitCreep* Creep(const std::function<void(UnitCreep&)>& setup = {}) {
    return MakeUnit<UnitCreep>(engine, [&](UnitCreep& c) {
      c.HPAttribute.fullHPDefault = 10;
      c.valueMin = {0};
      c.valueMax = {0};
      if (setup) setup(c);
    }, "Creep");
  }
  // A creep on `path` at its spawn point; it starts moving one step later.
  UnitCreep* CreepOn(PathTD* path, const std::function<void(UnitCreep&)>& setup = {}) {
    UnitCreep* c = Creep(setup);
    c->transform().SetPosition(path->GetPath().empty() ? glm::vec3(0) : path->GetPath()[0].pos);
    c->Init(path, 0, 3);
    return c;
  }

  // Steps until `done` or `maxFrames`; whether `done` came true.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 1200) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      engine.RunFrame();
    }
    return done();
  }

  int Gold() const { return ResourceManager::GetResourceVal(0); }

  NeutralWorld neutral;
  Engine engine{EngineOptions{}};
  ResourceManager* resources = nullptr;
};

}  // namespace rd::test
