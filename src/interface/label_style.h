// The interface's text styles: the skin's label style at a size, face,
// colour and alignment. The skin is read at every call, so a new skin shows
// at once. It owns nothing and draws nothing.
#pragma once

#include <glm/vec4.hpp>

#include "platform/gui/gui.h"

namespace rd {

inline GuiStyle LabelStyle(const Gui& gui, int size, FontStyle face, glm::vec4 color,
                           TextAnchor alignment = TextAnchor::UpperLeft) {
  GuiStyle s = gui.Skin().label;
  s.fontSize = size;
  s.fontStyle = face;
  s.textColor = color;
  s.alignment = alignment;
  return s;
}

}  // namespace rd
