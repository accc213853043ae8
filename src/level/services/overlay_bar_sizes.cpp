/*
 * Defines the bar factors, neutral at 1, and an offset that starts at zero.
 */
#include "level/services/overlay_bar_sizes.h"

#include "level/services/level_statics.h"

namespace rd {

RD_LEVEL_STATIC(float, OverlayBarSizes::widthModifier, 1);
RD_LEVEL_STATIC(float, OverlayBarSizes::heightModifier, 1);
RD_LEVEL_STATIC(glm::vec3, OverlayBarSizes::offset, 0);

}  // namespace rd
