#include "platform/gui/gui_headless.h"

namespace rd {

std::unique_ptr<Gui> CreateHeadlessGui() { return std::make_unique<HeadlessGui>(); }

}  // namespace rd
