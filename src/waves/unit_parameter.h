// One row of the procedural creep table: which template, from which wave on,
// and how its speed, HP and shield grow with the wave index. A plain record
// owned by the spawn manager; generation reads it, nothing writes it in play.
#pragma once

#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

struct UnitParameter {
  Ref<Object> unit;  // the creep template
  bool enabled = true;
  int minWave = 0;  // first wave index (0-based) it may appear in
  float minDelay = 1, maxDelay = 1;
  float minInterval = 1, maxInterval = 1;
  float minSpd = 1.5f, startSpd = 1, spdIncrement = 0.05f, spdDeviation = 2;
  float minHP = 10, startHP = 10, HPIncrement = 1, HPDeviation = 3;
  float minShd = -1, startShd = 8, shdIncrement = 1, shdDeviation = 3;
  // Carried with the row; generation does not use them.
  float startInterval = 100, intIncrement = 50, intModifier = 0, intDeviation = 0;

  static void Describe(Fields<UnitParameter>& f);
  UnitParameter Clone() const { return *this; }
};

}  // namespace rd
