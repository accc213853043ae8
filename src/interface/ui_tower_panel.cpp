// The selected-tower panel of the default interface: name, level, figures,
// description, the targeting controls, Upgrade and Sell with their costs.
// Declared in ui.h.
#include "interface/ui.h"

namespace rd {

// TODO(towerpanel): everything below.
void UI::SelectedTowerUI() {}
std::string UI::AddCriticalLabel() const { return {}; }
std::string UI::TowerFigures(UnitTower& tower) const { return {}; }
int UI::NextTargetPriority(int current) { return current; }

}  // namespace rd
