// One tower kind's entry in one of the perk manager's per-tower tables: the
// fractional and absolute totals the specific-tower perks have added, and
// the per-resource totals of the two cost tables. A plain record; the perk
// manager owns the tables.
#pragma once

#include <vector>

#include "platform/core/component.h"

namespace rd {

struct TowerValue {
  int ID = 0;  // the tower's prefabID
  std::vector<float> mod{0};
  std::vector<float> val{0};
  std::vector<float> rscMod{0};
  std::vector<float> rscVal{0};

  TowerValue() = default;
  explicit TowerValue(int id) : ID(id) {}
  // The cost tables' form: one entry per resource kind.
  TowerValue(int id, int resourceCount)
      : ID(id), rscMod(static_cast<size_t>(resourceCount), 0.0f), rscVal(static_cast<size_t>(resourceCount), 0.0f) {}

  static void Describe(Fields<TowerValue>& f);
  bool operator==(const TowerValue&) const = default;
};

}  // namespace rd
