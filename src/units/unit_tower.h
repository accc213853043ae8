// The player's building: a Unit that stands on a build point and, by its
// type, shoots, damages an area, buffs its neighbours, produces resources or
// waits as a mine. This file declares the tower's kinds, its announcements
// and the figures the unit core and the level controller read.
//
// Not built yet: stat records and levels, perk parameters, targeting and
// attack routines, construction, upgrade, sale, drag-and-drop and cost. Until
// then the range is a plain field, and a destroyed tower only announces
// itself and returns to the object pool.
#pragma once

#include <string>

#include "platform/core/event.h"
#include "units/gain_resource_pos.h"
#include "units/unit.h"

namespace rd {

class UnitTower : public Unit {
  RD_COMPONENT(UnitTower)
 public:
  enum class _TowerType : int32_t {
    TurretTower = 0,
    AOETower = 1,
    DirectionalAOETower = 2,
    SupportTower = 3,
    ResourceTower = 4,
    Mine = 5,
    Block = 6,
  };
  enum class _TargetingArea : int32_t { AllAround = 0, DirectionalCone = 1, StraightLine = 2 };

  _TowerType type = _TowerType::TurretTower;
  _TargetingArea targetingArea = _TargetingArea::AllAround;
  float targetingDirection = 0;  // degrees, for directional and straight-line scans
  float range = 8;               // world units

  static void Describe(Fields<UnitTower>& f);

  // ---- events (process statics, level_statics.h; a listener holds a Subscription) ----
  static Event<UnitTower&> onTowerSelectedE;  // an upgrade replaced a tower by this one
  static Event<UnitTower&> onBuildStartedE;
  static Event<UnitTower&> onBuildCompleteE;
  static Event<UnitTower&> onDestroyE;        // the tower is removed
  static Event<std::string> onDragNDropE;     // a placement ended: message, empty on success
  static Event<const GainResourcePos&> onGainResourceE;

  float GetRange() const { return range; }

  // Called by the unit core once HP reaches 0.
  void Dead();

 protected:
  void OnCreate() override;
};

}  // namespace rd

RD_ENUM_NAMES(rd::UnitTower::_TowerType, "TurretTower", "AOETower", "DirectionalAOETower", "SupportTower",
              "ResourceTower", "Mine", "Block")
RD_ENUM_NAMES(rd::UnitTower::_TargetingArea, "AllAround", "DirectionalCone", "StraightLine")
