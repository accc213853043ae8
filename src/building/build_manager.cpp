#include "building/build_manager.h"

#include "level/services/level_statics.h"
#include "paths/build_grid.h"
#include "paths/platform_td.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "units/unit_tower.h"

namespace rd {

RD_REGISTER_COMPONENT(BuildManager)

RD_LEVEL_STATIC(Ref<BuildManager>, BuildManager::buildManager);

void BuildManager::Describe(Fields<BuildManager>& f) {
  f.Add("towerAvaiList", &BuildManager::towerAvaiList);
  f.Add("gridSize", &BuildManager::gridSize);
  f.Add("platforms", &BuildManager::platforms);
  f.Add("AutoAdjustTextureToGrid", &BuildManager::AutoAdjustTextureToGrid);
  f.Add("tileIndicatorMode", &BuildManager::tileIndicatorMode);
  f.Add("retainPrefabShaderForSamples", &BuildManager::retainPrefabShaderForSamples);
  f.Add("autoSearchForPlatform", &BuildManager::autoSearchForPlatform);
}

// ---- stubs until the build manager lands ----
void BuildManager::OnCreate() {
  if (!buildManager) buildManager = this;
}
void BuildManager::OnFirstFrame() {}
void BuildManager::OnDestroyed() {
  if (buildManager == this) buildManager = nullptr;
}
float BuildManager::GetGridSize() { return BuildGrid::GetGridSize(); }
int BuildManager::GetTowerCount() { return 0; }
const BuildableInfo* BuildManager::GetBuildInfo() { return nullptr; }
const std::vector<Ref<UnitTower>>& BuildManager::GetTowerList() {
  // Process lifetime: an empty list to hand out while no manager runs.
  static const std::vector<Ref<UnitTower>> none;
  BuildManager* m = Instance();
  return m ? m->availableTowers : none;
}
const std::vector<Ref<UnitTower>>& BuildManager::GetAvailableTowerList() { return GetTowerList(); }
UnitTower* BuildManager::GetTower(int) const { return nullptr; }
bool BuildManager::AddTower(int) { return false; }
void BuildManager::AddPlatform(Transform&) {}
void BuildManager::RemovePlatform(PlatformTD*) {}
glm::vec3 BuildManager::GetTilePos(const Transform&, glm::vec3 hitPos) { return hitPos; }
_TileStatus BuildManager::CheckBuildPoint(glm::vec2) { return _TileStatus::NoPlatform; }
_TileStatus BuildManager::CheckBuildPoint(glm::vec2, int) { return _TileStatus::NoPlatform; }
bool BuildManager::CheckBuildPoint(glm::vec2, int, int) { return false; }
void BuildManager::ClearBuildPoint() {}
void BuildManager::ClearIndicator() {}
void BuildManager::SetIndicator(glm::vec2) {}
std::string BuildManager::BuildTowerPointNBuild(UnitTower&) { return "Select a Build Point First"; }
std::string BuildManager::BuildTowerPointNBuild(UnitTower&, glm::vec3, PlatformTD*) { return "Select a Build Point First"; }
std::string BuildManager::BuildTowerDragNDrop(UnitTower&) { return ""; }
std::string BuildManager::DragNDropBuilt(UnitTower&) { return "Invalid BuildPoint"; }
void BuildManager::DragNDropCompleted() {}
void BuildManager::ShowSampleTower(int) {}
void BuildManager::ClearSampleTower() {}
int BuildManager::PrePlaceTower(UnitTower&) { return 0; }
UnitTower* BuildManager::LastBuiltTower() { return nullptr; }
void BuildManager::InitTower() {}
void BuildManager::InitPlatform() {}

}  // namespace rd
