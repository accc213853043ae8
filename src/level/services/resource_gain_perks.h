// The perk totals that change resource gains: one chance with per-kind
// modifiers (fractions) and values (flat amounts) for every gain, and one
// group each for creep kills, cleared waves and resource-tower income. The
// perk manager, floors above, writes them when perks are unlocked; creeps,
// the spawn manager and towers read them here, through one rule (Apply), so
// the three gains cannot drift apart. Nothing else writes them.
#pragma once

#include <vector>

#include "platform/core/component.h"

namespace rd {

class ResourceGainPerks {
 public:
  // One group: the chance it applies, and per resource kind a fraction of
  // the gain added and a flat amount added.
  struct Group {
    float chance = 0;
    std::vector<float> modifier;
    std::vector<int> value;

    static void Describe(Fields<Group>& f);
  };
  enum class Source { Creep, Wave, Tower };

  // Level statics (level_statics.h): 0 and empty when a scene loads; the
  // level's perks fill them.
  static Group rscGain;       // every gain
  static Group rscGainCreep;  // creep kills
  static Group rscGainWave;   // cleared waves
  static Group rscGainTower;  // resource-tower income

  static const Group& Specific(Source source);

  // Only when either chance is above 0: draws u1 and u2 once for the whole
  // gain (in that order, from the level stream), then for each kind i:
  // factor 1 (+ modifier[i] of the general group when u1 <= its chance,
  // + modifier[i] of the source's group when u2 <= its chance), add the
  // groups' value[i] likewise; gain[i] = round(add + factor * gain[i]),
  // halves to even. A kind past a group's arrays adds 0 from that group.
  // With both chances 0 the gain is left as it is and nothing is drawn.
  static void Apply(std::vector<int>& gain, Source source);
};

}  // namespace rd
