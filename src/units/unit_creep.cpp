#include "units/unit_creep.h"

#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"

namespace rd {

RD_REGISTER_COMPONENT(UnitCreep)

RD_STATIC_EVENT(Event<int>, UnitCreep::onScoreE);
RD_STATIC_EVENT(Event<int>, UnitCreep::onScoreDeductLifeE);
RD_STATIC_EVENT(Event<int>, UnitCreep::onPlayerScoreE);
RD_STATIC_EVENT(Event<const GainResourcePos&>, UnitCreep::onGainResourceE);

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
