#include "interface/ui_rect_zeph.h"

#include "level/services/level_statics.h"
#include "platform/gui/rect_field.h"

namespace rd {

RD_PROCESS_STATIC(std::vector<Rect>, UIRectZEPH::uiRect);

// TODO(hud): everything below.
void UIRectZEPH::AddRect(const Rect& rect) {}
void UIRectZEPH::RemoveRect(const Rect& rect) {}
bool UIRectZEPH::IsCursorOnUI(glm::vec3 point) { return false; }

}  // namespace rd
