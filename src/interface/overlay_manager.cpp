#include "interface/overlay_manager.h"

namespace rd {

RD_REGISTER_COMPONENT(OverlayManager)

}  // namespace rd
