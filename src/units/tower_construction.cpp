// Sale, upgrade by replacement and the drag-and-drop placement of a preview
// tower (unit_tower.h has the declarations and the state).
#include "units/tower_level_hooks.h"
#include "units/unit_tower.h"

namespace rd {

// ---- stubs until construction and sale land ----
std::string UnitTower::UpgradeBuildNew() { return "Tower is fully upgraded"; }
void UnitTower::Sell() {}
void UnitTower::DragNDropRoutineStart(bool) {}
bool UnitTower::CheckDragNDrop(glm::vec3, bool) { return false; }
void UnitTower::DragNDropBuilt() {}
void UnitTower::DragNDropCancel(const std::string&) {}
Routine UnitTower::SellRoutine() { co_return; }
Routine UnitTower::DragNDropRoutine(bool) { co_return; }

}  // namespace rd
