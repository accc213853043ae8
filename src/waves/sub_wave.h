// One group of a wave: `count` copies of one creep template, spawned
// `interval` game seconds apart after `delay`, on a path, with optional
// overrides of the template's figures. A plain record owned by its wave.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

class PathTD;
class Unit;

struct SubWave {
  Ref<Object> unit;  // the creep template
  int count = 1;
  float interval = 1;  // game seconds between two spawns
  float delay = 0;     // game seconds from the wave's start to the first spawn
  Ref<PathTD> path;    // the spawn manager's defaultPath when null
  float overrideHP = -1;       // applied when above 0
  float overrideShield = -1;   // applied when above 0
  float overrideMoveSpd = -1;  // applied when above 0
  int overrideLifeCost = -1;   // applied when 0 or more
  int overrideScoreCost = -1;  // applied when 0 or more
  std::vector<int> overrideValue;  // applied when any entry is 1 or more
  int totalUnitCount = 0;  // informational
  bool spawned = false;    // all its creeps have been spawned
  Unit* unitComponent = nullptr;  // cached unit record of the template

  static void Describe(Fields<SubWave>& f);

  Unit* GetUnitComponent();
  void SetUnitComponent();
  // Resizes overrideValue to `length`: kept where it fits, -1 after; all 0
  // when it was empty.
  void MatchValue(int length);
  void CalculateTotalUnit();
};

}  // namespace rd
