#include "interface/overlay_manager.h"

namespace rd {

RD_REGISTER_COMPONENT(OverlayManager)

float OverlayManager::widthModifier = 1;
float OverlayManager::heightModifier = 1;
glm::vec3 OverlayManager::offset{0};

}  // namespace rd
