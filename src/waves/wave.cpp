#include "waves/wave.h"

#include <algorithm>

#include "platform/core/field.h"

namespace rd {

void Wave::Describe(Fields<Wave>& f) {
  f.Add("waveID", &Wave::waveID);
  f.Add("subWaves", &Wave::subWaves);
  f.Add("waveInterval", &Wave::waveInterval);
  f.Add("scoreGain", &Wave::scoreGain);
  f.Add("resourceGain", &Wave::resourceGain);
  f.Add("totalUnitCount", &Wave::totalUnitCount);
  f.Add("clearedUnitCount", &Wave::clearedUnitCount);
  f.Add("activeUnitCount", &Wave::activeUnitCount);
  f.Add("spawned", &Wave::spawned);
  f.Add("cleared", &Wave::cleared);
  f.Add("bossWave", &Wave::bossWave);
  f.Add("cleanWave", &Wave::cleanWave);
}

float Wave::CalculateSpawnDuration() const {
  float longest = 0;
  for (const SubWave& s : subWaves) longest = std::max(longest, s.delay + s.interval * static_cast<float>(s.count));
  return longest;
}

void Wave::InitUnitCountStats() {
  totalUnitCount = 0;
  // A sub-wave without a template spawns nothing, so it counts for nothing:
  // counting it would leave a wave that can never clear.
  for (const SubWave& s : subWaves)
    if (s.unit && s.count > 0) totalUnitCount += s.count;
  clearedUnitCount = 0;
  activeUnitCount = 0;
}

}  // namespace rd
