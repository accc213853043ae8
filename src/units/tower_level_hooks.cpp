#include "units/tower_level_hooks.h"

#include "level/services/level_statics.h"
#include "level/services/resource_manager.h"

namespace rd {

namespace {

// The answers of a scene without a level controller: the defaults.
// Process lifetime, stateless.
TowerLevelHooks bareLevel;

}  // namespace

void TowerLevelHooks::GainResource(const std::vector<int>& val) { ResourceManager::GainResource(val); }
void TowerLevelHooks::SpendResource(const std::vector<int>& cost) { ResourceManager::SpendResource(cost); }
bool TowerLevelHooks::HaveSufficientResource(const std::vector<int>& cost) const {
  return ResourceManager::HaveSufficientResource(cost);
}

constinit TowerLevelHooks* TowerLevelHooks::installed_ = nullptr;
// Only whether hooks are installed: what they answer is the controller's
// own state, which the state hash already lists.
RD_PROCESS_STATIC_CONSTANT("TowerLevelHooks::installed_",
                           [](const WriteContext&) { return Value(TowerLevelHooks::IsInstalled()); });

constinit TowerPlacementHooks* TowerPlacementHooks::installed_ = nullptr;
RD_PROCESS_STATIC_CONSTANT("TowerPlacementHooks::installed_",
                           [](const WriteContext&) { return Value(TowerPlacementHooks::Current() != nullptr); });
RD_LEVEL_STATIC(int, TowerPlacementHooks::bareCount_, 0);

TowerLevelHooks& TowerLevelHooks::Current() { return installed_ ? *installed_ : bareLevel; }

int TowerPlacementHooks::PrePlace(UnitTower& tower) {
  if (installed_) return installed_->PrePlaceTower(tower);
  return ++bareCount_;
}

}  // namespace rd
