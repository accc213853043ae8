#include "units/creep_spawn_hooks.h"

#include "level/services/level_statics.h"

namespace rd {

constinit CreepSpawnHooks* CreepSpawnHooks::installed_ = nullptr;
// Only whether hooks are installed: the spawn manager's counts are its own
// fields, which the state hash already lists.
RD_PROCESS_STATIC_CONSTANT("CreepSpawnHooks::installed_",
                           [](const WriteContext&) { return Value(CreepSpawnHooks::Current() != nullptr); });

}  // namespace rd
