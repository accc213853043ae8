#include "units/unit_tower.h"

#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"

namespace rd {

RD_REGISTER_COMPONENT(UnitTower)

RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onTowerSelectedE);
RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onBuildStartedE);
RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onBuildCompleteE);
RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onDestroyE);
RD_STATIC_EVENT(Event<std::string>, UnitTower::onDragNDropE);
RD_STATIC_EVENT(Event<const GainResourcePos&>, UnitTower::onGainResourceE);

void UnitTower::Describe(Fields<UnitTower>& f) {
  f.Inherit<Unit>();
  f.Add("type", &UnitTower::type);
  f.Add("targetingArea", &UnitTower::targetingArea);
  f.Add("targetingDirection", &UnitTower::targetingDirection);
  f.Add("range", &UnitTower::range);
}

void UnitTower::OnCreate() {
  SetSubClassInt(this);
  Unit::OnCreate();
}

void UnitTower::Dead() {
  onDestroyE.Raise(*this);
  ObjectPoolManager::Unspawn(&object());
}

}  // namespace rd
