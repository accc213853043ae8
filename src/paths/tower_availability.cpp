/*
 * Lists the record's two fields by name for the field system.
 */
#include "paths/tower_availability.h"

#include "platform/core/field.h"

namespace rd {

void TowerAvailability::Describe(Fields<TowerAvailability>& f) {
  f.Add("ID", &TowerAvailability::ID);
  f.Add("enabledInLvl", &TowerAvailability::enabledInLvl);
}

}  // namespace rd
