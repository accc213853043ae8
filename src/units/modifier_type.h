// How a perk or an ability states a change: as a flat value or as a
// fraction. Shared by the unit core (armor reduction) and the perk system
// above it, so it lives on the units' floor.
#pragma once

#include <cstdint>

#include "platform/core/enum_names.h"

namespace rd {

enum class _ModifierType : int32_t { value = 0, percentage = 1 };

}  // namespace rd

RD_ENUM_NAMES(rd::_ModifierType, "value", "percentage")
