#include "units/tower_stat.h"

#include "platform/animation/animation.h"

namespace rd {

void TowerStat::Describe(Fields<TowerStat>& f) {
  f.Add("costs", &TowerStat::costs);
  f.Add("damageMin", &TowerStat::damageMin);
  f.Add("damageMax", &TowerStat::damageMax);
  f.Add("cooldown", &TowerStat::cooldown);
  f.Add("range", &TowerStat::range);
}

TowerStat TowerStat::Clone() const { return *this; }

}  // namespace rd
