#include "units/unit_creep.h"

#include "level/services/object_pool_manager.h"

namespace rd {

RD_REGISTER_COMPONENT(UnitCreep)

Event<int> UnitCreep::onScoreE;
Event<int> UnitCreep::onScoreDeductLifeE;
Event<int> UnitCreep::onPlayerScoreE;
Event<const GainResourcePos&> UnitCreep::onGainResourceE;

void UnitCreep::Describe(Fields<UnitCreep>& f) {
  f.Inherit<Unit>();
  f.Add("unitID", &UnitCreep::unitID);
  f.Add("waveID", &UnitCreep::waveID);
  f.Add("moveSpeed", &UnitCreep::moveSpeed);
  f.Add("distanceMoved", &UnitCreep::distanceMoved);
  f.Add("lifeCost", &UnitCreep::lifeCost);
  f.Add("scoreValue", &UnitCreep::scoreValue);
}

void UnitCreep::OnCreate() {
  // The subclass is known before the unit core prepares HP and shield, so
  // the creep factors apply from the first figures on.
  SetSubClassInt(this);
  Unit::OnCreate();
}

void UnitCreep::Dead() { ObjectPoolManager::Unspawn(&object()); }

}  // namespace rd
