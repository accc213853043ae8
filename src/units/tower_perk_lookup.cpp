#include "units/tower_perk_lookup.h"

namespace rd {

namespace {
// Process lifetime: the neutral answers, and whatever the perk system
// installed in their place.
const TowerPerkLookup kNeutral;
const TowerPerkLookup* installed = nullptr;
}  // namespace

const TowerPerkLookup& TowerPerkLookup::Current() { return installed ? *installed : kNeutral; }

void TowerPerkLookup::Install(const TowerPerkLookup* lookup) { installed = lookup; }

}  // namespace rd
