/*
 * Registers the component and lists its references under the names that files use for them.
 */
#include "units/base_object.h"

#include "platform/animation/animation.h"

namespace rd {

RD_REGISTER_COMPONENT(BaseObject)

void BaseObject::Describe(Fields<BaseObject>& f) {
  f.Add("fireAniObj", &BaseObject::fireAniObj);
  f.Add("fireAnimation", &BaseObject::fireAnimation);
  f.Add("aniBody", &BaseObject::aniBody);
}

}  // namespace rd
