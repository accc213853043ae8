/*
 * Registers the creep template list as a component and exposes its one field by name.
 */
#include "waves/creep_list_prefab.h"

#include "platform/core/field.h"
#include "units/unit_creep.h"

namespace rd {

RD_REGISTER_COMPONENT(CreepListPrefab)

void CreepListPrefab::Describe(Fields<CreepListPrefab>& f) { f.Add("creepList", &CreepListPrefab::creepList); }

}  // namespace rd
