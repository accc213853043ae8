// The content table of creep templates a procedural level draws from: a
// template (resource path "PrefabListCreep") whose CreepListPrefab component
// lists them. The spawn manager reads it once before the first frame; the
// list is designer data and nothing writes it in play. It does not say when
// or how often a creep appears: the spawn manager's creep table does.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

class UnitCreep;

class CreepListPrefab final : public Component {
  RD_COMPONENT(CreepListPrefab)
 public:
  static constexpr const char* kResourcePath = "PrefabListCreep";

  // Templates, in designer order; null entries are allowed and skipped by
  // the reader.
  std::vector<Ref<UnitCreep>> creepList;

  static void Describe(Fields<CreepListPrefab>& f);
};

}  // namespace rd
