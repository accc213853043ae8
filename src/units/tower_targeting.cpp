#include "units/tower_targeting.h"

namespace rd {

bool UnitTower::SetTargetingArea(int) { return false; }
bool UnitTower::SetTargetingArea(_TargetingArea) { return false; }
void UnitTower::SetTargetingDirection(float angle) { targetingDirection = angle; }
bool UnitTower::SetTargetPriority(int) { return false; }
bool UnitTower::SetTargetPriority(_TargetPriority) { return false; }
void UnitTower::CheckForTarget(glm::vec3) {}
void UnitTower::AssignTarget(Unit*) {}
bool UnitTower::CheckIfInFOV(const Transform&, glm::quat) const { return false; }
std::vector<Transform*> UnitTower::FilterTarget(const std::vector<Collider*>&, glm::quat) const { return {}; }
void UnitTower::OnFrame() {}
void UnitTower::StartScan() {}
Routine UnitTower::ScanForTargetAllAround() { co_return; }
Routine UnitTower::ScanForTargetDirectional() { co_return; }
Routine UnitTower::ScanForTargetStraightLine() { co_return; }

}  // namespace rd
