// One wave: sub-waves that spawn side by side, its timing in the timed
// modes, what clearing it pays, and the counts that decide when it is
// cleared. A plain record owned by the spawn manager.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "waves/sub_wave.h"

namespace rd {

struct Wave {
  int waveID = -1;  // the wave's index, set when it starts spawning
  std::vector<SubWave> subWaves = std::vector<SubWave>(1);
  float waveInterval = 0;  // timed modes: game seconds to the next wave's start
  int scoreGain = 100;     // score for clearing it
  std::vector<int> resourceGain = {0};  // paid when it is cleared
  int totalUnitCount = 0;    // grows by split creeps
  int clearedUnitCount = 0;  // killed or arrived at the end
  int activeUnitCount = 0;   // alive now
  bool spawned = false;      // every sub-wave has finished spawning
  bool cleared = false;
  bool bossWave = false;
  bool cleanWave = true;  // no creep of it reached the end

  static void Describe(Fields<Wave>& f);

  // The largest delay + interval * count over the sub-waves.
  float CalculateSpawnDuration() const;
  // Totals from the sub-waves that have a template and a count; the cleared
  // and active counts back to 0.
  void InitUnitCountStats();
  int GetRemainingUnit() const { return totalUnitCount - clearedUnitCount; }
};

}  // namespace rd
