#include "units/shoot_object.h"

namespace rd {

RD_REGISTER_COMPONENT(ShootObject)

}  // namespace rd
