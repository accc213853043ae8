#include "level/services/object_id.h"

namespace rd {

RD_REGISTER_COMPONENT(ObjectID)

}  // namespace rd
