/*
 * Registers the catalogue component and ties the field names `resource` and `abilityList` to the
 * two members that hold its data.
 */
#include "abilities/ability_list_prefab.h"

#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/content/asset_fields.h"

namespace rd {

RD_REGISTER_COMPONENT(AbilityListPrefab)

void AbilityListPrefab::Describe(Fields<AbilityListPrefab>& f) {
  f.Add("resource", &AbilityListPrefab::resource);
  f.Add("abilityList", &AbilityListPrefab::abilityList);
}

}  // namespace rd
