// The default interface's keyboard commands, for desktop players: the same
// actions as the buttons, never a rule of their own. Declared in ui.h.
#include "interface/ui.h"

namespace rd {

// TODO(towerpanel): everything below.
void UI::HandleKeys() {}
const std::vector<std::string>& UI::KeyHelp() {
  static const std::vector<std::string> kNone;  // process lifetime: a constant table
  return kNone;
}

}  // namespace rd
