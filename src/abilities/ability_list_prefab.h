// The ability catalogue: a template (resource path
// "PrefabList/PrefabListAbility") whose AbilityListPrefab holds the energy's
// resource record (its name and icon) and every ability in catalogue order.
// The ability manager instantiates it under itself when it is created and
// uses its records directly; nothing else writes it.
#pragma once

#include <vector>

#include "abilities/ability.h"
#include "level/services/resource_manager.h"
#include "platform/core/component.h"

namespace rd {

class AbilityListPrefab final : public Component {
  RD_COMPONENT(AbilityListPrefab)
 public:
  static constexpr const char* kResourcePath = "PrefabList/PrefabListAbility";

  Resource resource;  // the energy's name and icon
  std::vector<Ability> abilityList;

  static void Describe(Fields<AbilityListPrefab>& f);
};

}  // namespace rd
