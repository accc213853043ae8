/*
 * Registers the tower list component and binds its one field to "towerList".
 */
#include "building/tower_list_prefab.h"

#include "platform/core/field.h"
#include "units/unit_tower.h"

namespace rd {

RD_REGISTER_COMPONENT(TowerListPrefab)

void TowerListPrefab::Describe(Fields<TowerListPrefab>& f) { f.Add("towerList", &TowerListPrefab::towerList); }

}  // namespace rd
