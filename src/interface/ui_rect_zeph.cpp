#include "interface/ui_rect_zeph.h"

#include <iterator>

#include "level/services/level_statics.h"
#include "platform/core/engine.h"
#include "platform/gui/rect_field.h"

namespace rd {

RD_PROCESS_STATIC(std::vector<Rect>, UIRectZEPH::uiRect);

void UIRectZEPH::AddRect(const Rect& rect) { uiRect.push_back(rect); }

// From the back: a panel that added the same rectangle twice takes back its
// latest one first.
void UIRectZEPH::RemoveRect(const Rect& rect) {
  for (auto it = uiRect.rbegin(); it != uiRect.rend(); ++it) {
    if (*it == rect) {
      uiRect.erase(std::next(it).base());
      return;
    }
  }
}

bool UIRectZEPH::IsCursorOnUI(glm::vec3 point) {
  Engine* engine = Engine::CurrentOrNull();
  if (!engine || uiRect.empty()) return false;
  const float h = engine->gui().ScreenHeight();
  for (const Rect& r : uiRect)
    if (GuiRectToScreen(r, h).Contains(glm::vec2(point))) return true;
  return false;
}

}  // namespace rd
