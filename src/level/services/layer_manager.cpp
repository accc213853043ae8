/*
 * Publishes one layer manager through a static reference and answers layer numbers from it, or
 * from a default-built manager while none is published. A manager publishes itself on creation and
 * withdraws on destruction; Init covers scenes where that has not happened yet. The getters look
 * the instance up on each call, so they follow a replacement at once.
 */
#include "level/services/layer_manager.h"

#include "level/services/level_statics.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"

namespace rd {

RD_REGISTER_COMPONENT(LayerManager)

RD_LEVEL_STATIC(Ref<LayerManager>, LayerManager::layerManager);

namespace {
// The numbers a freshly constructed manager holds, for reads with none.
const LayerManager& Defaults() {
  static const LayerManager defaults;  // process lifetime, never live
  return defaults;
}

// With no manager published, LayerCreep() answers 31, the field's initial value.
const LayerManager& Current() {
  const LayerManager* lm = LayerManager::layerManager.get();
  return lm ? *lm : Defaults();
}
}  // namespace

void LayerManager::Describe(Fields<LayerManager>& f) {
  f.Add("layerCreep", &LayerManager::layerCreep);
  f.Add("layerCreepF", &LayerManager::layerCreepF);
  f.Add("layerTower", &LayerManager::layerTower);
  f.Add("layerTowerAlt", &LayerManager::layerTowerAlt);
  f.Add("layerPlatform", &LayerManager::layerPlatform);
  f.Add("layerOverlay", &LayerManager::layerOverlay);
  f.Add("layerMiscUI", &LayerManager::layerMiscUI);
  f.Add("layerTerrain", &LayerManager::layerTerrain);
  f.Add("layerPathSwitch", &LayerManager::layerPathSwitch);
}

// Replaces a manager published earlier, so the one created last is read.
void LayerManager::OnCreate() { layerManager = this; }

void LayerManager::OnDestroyed() {
  // Only the published manager clears the reference: if A is created and then B, destroying A
  // leaves B in place.
  if (layerManager == this) layerManager = nullptr;
}

void LayerManager::Init() {
  if (layerManager) return;
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return;
  // An inactive one counts too: it is the scene's registry, merely not
  // created yet.
  if (LayerManager* found = engine->FindComponent<LayerManager>(true)) {
    layerManager = found;
    return;
  }
  // No assignment is needed here, since the new manager publishes itself in OnCreate.
  engine->CreateObject("LayerManager")->AddComponent<LayerManager>();
}

int LayerManager::LayerCreep() { return Current().layerCreep; }
int LayerManager::LayerCreepF() { return Current().layerCreepF; }
int LayerManager::LayerTower() { return Current().layerTower; }
int LayerManager::LayerTowerAlt() { return Current().layerTowerAlt; }
int LayerManager::LayerPlatform() { return Current().layerPlatform; }
int LayerManager::LayerOverlay() { return Current().layerOverlay; }
int LayerManager::LayerMiscUIOverlay() { return Current().layerMiscUI; }
int LayerManager::LayerTerrain() { return Current().layerTerrain; }
int LayerManager::LayerPathSwitch() { return Current().layerPathSwitch; }

}  // namespace rd
