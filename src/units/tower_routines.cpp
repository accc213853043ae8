#include "units/tower_routines.h"

namespace rd {

void UnitTower::StartTypeRoutines() {}
void UnitTower::PlayFireAnimations() {}
Routine UnitTower::TurretRoutine() { co_return; }
Routine UnitTower::Reload() { co_return; }
Routine UnitTower::AOERoutine() { co_return; }
Routine UnitTower::DirectionalAOERoutine() { co_return; }
Routine UnitTower::SupportRoutine() { co_return; }
Routine UnitTower::SupportVisualRoutine() { co_return; }
Routine UnitTower::ResourceRoutine() { co_return; }
Routine UnitTower::MineRoutine() { co_return; }

}  // namespace rd
