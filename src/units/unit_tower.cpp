#include "units/unit_tower.h"

#include "level/services/object_pool_manager.h"

namespace rd {

RD_REGISTER_COMPONENT(UnitTower)

Event<UnitTower&> UnitTower::onTowerSelectedE;
Event<UnitTower&> UnitTower::onBuildStartedE;
Event<UnitTower&> UnitTower::onBuildCompleteE;
Event<UnitTower&> UnitTower::onDestroyE;
Event<std::string> UnitTower::onDragNDropE;
Event<const GainResourcePos&> UnitTower::onGainResourceE;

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
