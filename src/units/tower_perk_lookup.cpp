#include "units/tower_perk_lookup.h"

#include "level/services/level_statics.h"

namespace rd {

namespace {
// Process lifetime, never changed: the neutral answers.
const TowerPerkLookup kNeutral;
}  // namespace

// Process lifetime: whatever the perk system installed. Constant-initialised
// on purpose, because perk_manager.cpp installs its lookup from a static
// initializer, which may run before this file's.
constinit const TowerPerkLookup* TowerPerkLookup::installed_ = nullptr;
// Only whether one is installed: the installed object answers from statics
// of its own, which the state hash already lists.
RD_PROCESS_STATIC_CONSTANT("TowerPerkLookup::installed_",
                           [](const WriteContext&) { return Value(&TowerPerkLookup::Current() != &kNeutral); });

const TowerPerkLookup& TowerPerkLookup::Current() { return installed_ ? *installed_ : kNeutral; }

void TowerPerkLookup::Install(const TowerPerkLookup* lookup) { installed_ = lookup; }

}  // namespace rd
