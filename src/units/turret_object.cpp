/*
 * Registers the turret component and binds each of its data fields to a name, with no runtime
 * logic of its own.
 */
#include "units/turret_object.h"

#include "platform/animation/animation.h"

namespace rd {

RD_REGISTER_COMPONENT(TurretObject)

void TurretObject::Describe(Fields<TurretObject>& f) {
  f.Add("shootPoint", &TurretObject::shootPoint);
  f.Add("barrelPivotPoint", &TurretObject::barrelPivotPoint);
  f.Add("fireAniObj", &TurretObject::fireAniObj);
  f.Add("fireAnimation", &TurretObject::fireAnimation);
  f.Add("aniBody", &TurretObject::aniBody);
}

}  // namespace rd
