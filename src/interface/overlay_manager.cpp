#include "interface/overlay_manager.h"

#include "platform/core/field.h"

namespace rd {

RD_REGISTER_COMPONENT(OverlayManager)

}  // namespace rd
