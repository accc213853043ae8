#include "units/shoot_object.h"

#include "platform/core/field.h"

namespace rd {

RD_REGISTER_COMPONENT(ShootObject)

}  // namespace rd
