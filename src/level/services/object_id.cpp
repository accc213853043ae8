/*
 * Registers the pool tag component and describes its pool id and waiting flag as named fields.
 */
#include "level/services/object_id.h"

#include "platform/core/field.h"

namespace rd {

RD_REGISTER_COMPONENT(ObjectID)

void ObjectID::Describe(Fields<ObjectID>& f) {
  f.Add("ID", &ObjectID::ID);
  f.Add("pooled", &ObjectID::pooled);
}

}  // namespace rd
