// The build side of the default interface: the point-and-build menus (pie,
// fixed bar, box), the drag-and-drop bar, the build tooltip and the sample
// tower. Declared in ui.h.
#include "interface/ui.h"

namespace rd {

// TODO(buildmenu): everything below.
void UI::UpdateBuildList() {}
void UI::InitBuildListRect() {}
void UI::ClearBuildListRect() {}
void UI::UpdateBuildListRect() {}
void UI::BuildMenuFix() {}
void UI::BuildMenuBox() {}
void UI::BuildMenuPie() {}
void UI::BuildMenuAllTowersFix() {}
std::vector<glm::vec2> UI::GetPieMenuPos(int num, glm::vec3 pos, int size) const { return {}; }
glm::vec2 UI::CheckShiftPiePos(const std::vector<glm::vec2>& satelitePos, int sizeX, int sizeY) const { return {}; }
bool UI::BuildButtonPressed(UnitTower& tower) { return false; }
void UI::ShowToolTip(int ID) {}
void UI::BuildMenuStep() {}
void UI::CloseBuildMenu() {}

}  // namespace rd
