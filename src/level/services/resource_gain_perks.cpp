/*
 * Turns a base gain into the final one by folding the general group and one source group into a
 * single factor and flat amount per resource kind. Apply picks the source group through Specific
 * and edits the caller's vector in place.
 */
#include "level/services/resource_gain_perks.h"

#include <cstddef>

#include "level/services/level_statics.h"
#include "platform/core/field.h"
#include "platform/core/random.h"
#include "platform/core/rounding.h"

namespace rd {

using Group = ResourceGainPerks::Group;
RD_LEVEL_STATIC(Group, ResourceGainPerks::rscGain);
RD_LEVEL_STATIC(Group, ResourceGainPerks::rscGainCreep);
RD_LEVEL_STATIC(Group, ResourceGainPerks::rscGainWave);
RD_LEVEL_STATIC(Group, ResourceGainPerks::rscGainTower);

void ResourceGainPerks::Group::Describe(Fields<Group>& f) {
  f.Add("chance", &Group::chance);
  f.Add("modifier", &Group::modifier);
  f.Add("value", &Group::value);
}

const Group& ResourceGainPerks::Specific(Source source) {
  switch (source) {
    case Source::Creep: return rscGainCreep;
    case Source::Wave: return rscGainWave;
    case Source::Tower: return rscGainTower;
  }
  // Reached only by a value outside the enum, as the switch covers all three sources.
  return rscGainCreep;
}

void ResourceGainPerks::Apply(std::vector<int>& gain, Source source) {
  const Group& general = rscGain;
  const Group& specific = Specific(source);
  if (general.chance <= 0 && specific.chance <= 0) return;
  float u1 = Random::Value();
  float u2 = Random::Value();
  auto at = [](const auto& list, size_t i) { return i < list.size() ? list[i] : 0; };
  for (size_t i = 0; i < gain.size(); ++i) {
    double factor = 1;
    double add = 0;
    if (u1 <= general.chance) {
      factor = 1.0 + at(general.modifier, i);
      add = at(general.value, i);
    }
    if (u2 <= specific.chance) {
      factor += at(specific.modifier, i);
      add += at(specific.value, i);
    }
    // The fractions add up instead of compounding: a gain of 10 with modifiers 0.5 and 0.25 and
    // values 2 and 1 gives 3 + 1.75 * 10 = 20.5, stored as 20.
    gain[i] = RoundHalfEven(add + factor * gain[i]);
  }
}

}  // namespace rd
