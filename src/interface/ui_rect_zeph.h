// The registry of screen rectangles covered by interface panels that are not
// the default interface's own, so that the software cursor (and anything else
// that asks) knows the pointer is over a panel. It owns only the list; the
// panels add and remove their own rectangles.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "platform/gui/gui.h"

namespace rd {

class UIRectZEPH {
 public:
  // Process static: panels outlive no scene, and each removes what it adds.
  // GUI rectangles (origin top-left) of the GUI's logical screen.
  static std::vector<Rect> uiRect;

  static void AddRect(const Rect& rect);
  // Removes the last entry equal to `rect`; at most one goes.
  static void RemoveRect(const Rect& rect);
  // `point` in screen coordinates (origin bottom-left) of the logical screen.
  static bool IsCursorOnUI(glm::vec3 point);
};

}  // namespace rd
