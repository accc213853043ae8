// Set-up shared by the build manager suites: an engine on the shipped
// content (the tower list, the towers and the tile marker), a fresh level
// with one resource kind, a main camera looking straight down on the origin
// (screen points come from its WorldToScreenPoint), build platforms made as
// a level lists them, and a build manager whose fields are set before its
// creation step, as the content loader sets them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "building/build_manager.h"
#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "level/services/resource_manager.h"
#include "paths/platform_td.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "support/level_resources.h"
#include "units/tower_level_hooks.h"
#include "units/unit_tower.h"

namespace rd::test {

// The level's answers with a switch for "started"; resources go through
// the resource manager as the bare scene's do.
class SwitchLevel final : public TowerLevelHooks {
 public:
  SwitchLevel() { Install(this); }
  ~SwitchLevel() override { Uninstall(this); }
  SwitchLevel(const SwitchLevel&) = delete;
  SwitchLevel& operator=(const SwitchLevel&) = delete;

  bool started = false;
  bool IsStarted() const override { return started; }
};

class BuildTest : public ::testing::Test {
 protected:
  BuildTest() {
    LevelStatics::ResetAll();
    ObjectPoolManager::Init();
    Object* level = engine.CreateObject("Level");
    resources = test::AddLevelResources(*level, {{"Resource", 200}});

    Object* cam = engine.CreateObject("Main Camera");
    cam->transform().SetPosition(glm::vec3(0, 40, 0));
    cam->transform().LookAt(glm::vec3(0), glm::vec3(0, 0, 1));
    camera = cam->AddComponent<Camera>();
    camera->main = true;
  }
  ~BuildTest() override { LevelStatics::ResetAll(); }

  // A flat slab on the platform layer, `size` wide on the ground, as a
  // level's build platform is made (a unit box scaled).
  Object* Slab(glm::vec3 at, glm::vec2 size, float yaw = 0, const std::string& name = "Platform") {
    Object* o = engine.CreatePrimitive(PrimitiveKind::Cube, name);
    o->SetLayer(LayerManager::LayerPlatform());
    o->transform().SetPosition(at);
    o->transform().SetEulerAngles(glm::vec3(0, yaw, 0));
    o->transform().SetLocalScale(glm::vec3(size.x, 0.2f, size.y));
    return o;
  }

  // The manager with its fields set before it is created; one frame then
  // runs (the markers and previews are made before it).
  BuildManager* Manager(const std::function<void(BuildManager&)>& setup = {}) {
    Object* o = engine.CreateObject("BuildManager");
    o->SetActive(false);
    manager = o->AddComponent<BuildManager>();
    if (setup) setup(*manager);
    o->SetActive(true);
    engine.RunFrame();
    return manager;
  }

  // Past the moment up to which a new tower counts as placed by the level
  // designer (a quarter second after the load).
  void PastLoad() {
    for (int i = 0; i < 20; ++i) engine.RunFrame();
  }

  glm::vec2 Screen(glm::vec3 world) const { return glm::vec2(camera->WorldToScreenPoint(world)); }

  UnitTower* Template(const std::string& name) const {
    for (const Ref<UnitTower>& t : BuildManager::GetTowerList())
      if (t.get() && t->object().name() == name) return t.get();
    return nullptr;
  }

  // A tile marker under the manager, shown or not.
  Object* Marker(const std::string& name) const {
    for (Transform* c : manager->transform().children())
      if (c->object().name() == name) return &c->object();
    return nullptr;
  }

  int Gold() const { return ResourceManager::GetResourceVal(0); }

  Engine engine{EngineOptions{REDOUBT_CONTENT_DIR}};
  ResourceManager* resources = nullptr;
  Camera* camera = nullptr;
  BuildManager* manager = nullptr;
};

}  // namespace rd::test
