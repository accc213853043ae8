// The content table of tower templates a level may offer: a template
// (resource path "PrefabList/PrefabListTower") whose TowerListPrefab lists
// them in menu order. The build manager reads it when it is created and
// again when a perk unlocks a tower; nothing writes it in play.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

class UnitTower;

class TowerListPrefab final : public Component {
  RD_COMPONENT(TowerListPrefab)
 public:
  static constexpr const char* kResourcePath = "PrefabList/PrefabListTower";

  // Templates, in menu order; null entries are allowed and dropped by the reader.
  std::vector<Ref<UnitTower>> towerList;

  static void Describe(Fields<TowerListPrefab>& f);
};

}  // namespace rd
