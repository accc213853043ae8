/*
 * Checks how the static layer getters find their numbers: from the scene's LayerManager if there
 * is one, otherwise from the defaults. Init looks for an existing manager before creating its own,
 * and the static reference has to follow that object's life.
 */
#include "level/services/layer_manager.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace rd {
namespace {

TEST(LayerManagerTest, InitWithoutOneCreatesItWithTheDefaultLayers) {
  Engine engine(EngineOptions{});
  ASSERT_EQ(LayerManager::layerManager.get(), nullptr);
  LayerManager::Init();

  Object* o = engine.Find("LayerManager");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(LayerManager::layerManager.get(), o->GetComponent<LayerManager>());
  EXPECT_EQ(LayerManager::LayerCreep(), 31);
  EXPECT_EQ(LayerManager::LayerCreepF(), 30);
  EXPECT_EQ(LayerManager::LayerTower(), 29);
  EXPECT_EQ(LayerManager::LayerTowerAlt(), 15);
  EXPECT_EQ(LayerManager::LayerPlatform(), 28);
  EXPECT_EQ(LayerManager::LayerOverlay(), 25);
  EXPECT_EQ(LayerManager::LayerMiscUIOverlay(), 27);
  EXPECT_EQ(LayerManager::LayerTerrain(), 8);
  EXPECT_EQ(LayerManager::LayerPathSwitch(), 9);

  // A second call must find the first manager and not add another.
  LayerManager::Init();
  EXPECT_EQ(engine.FindComponents<LayerManager>().size(), 1u);
}

TEST(LayerManagerTest, GettersReadTheSceneManagerAndForgetItWhenDestroyed) {
  Engine engine(EngineOptions{});
  Object* control = engine.CreateObject("GameControl");
  control->SetActive(false);
  auto* lm = control->AddComponent<LayerManager>();
  // Both values differ from the defaults of 31 and 8, so the getters below show which source they
  // read.
  lm->layerCreep = 3;
  lm->layerTerrain = 12;

  // Not created yet (inactive), but it is the scene's registry all the same.
  LayerManager::Init();
  EXPECT_EQ(LayerManager::layerManager.get(), lm);
  EXPECT_EQ(engine.Find("LayerManager"), nullptr);
  EXPECT_EQ(LayerManager::LayerCreep(), 3);
  EXPECT_EQ(LayerManager::LayerTerrain(), 12);

  engine.Destroy(control);  // its creation step never ran
  EXPECT_EQ(LayerManager::layerManager.get(), nullptr);
  // The default is back, not the destroyed manager's 3.
  EXPECT_EQ(LayerManager::LayerCreep(), 31);
}

}  // namespace
}  // namespace rd
