// The build side of the default interface: the point-and-build menus (pie,
// fixed bar, box), the drag-and-drop bar, the build tooltip and the sample
// tower. Declared in ui.h.
//
// It owns no state of its own beyond UI's fields: what is offered
// (currentBuildList), the menu's area (buildListRect, scatteredRectList)
// and the bar's position. Every build, preview and build point is the
// build manager's; this file only asks for them and posts its refusals.
#include "interface/ui.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "building/build_manager.h"
#include "interface/label_style.h"
#include "level/control/game_control.h"
#include "level/services/resource_manager.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/gui/gui.h"
#include "platform/render/camera.h"
#include "units/unit_tower.h"

namespace rd {

namespace {

// Buttons of the box and pie layouts, and the gap that follows each, GUI
// pixels; the fixed and drag-and-drop bars take their size from buildPanelPos.
constexpr int kButton = 50;
constexpr int kGap = 3;
constexpr int kStep = kButton + kGap;
// The fixed bar's area: 56 high, one 53 px slot per tower plus the "X".
constexpr int kFixedRowHeight = 56;
// The tooltip's box and its text column.
constexpr float kTipWidth = 160;
constexpr float kTipText = 150;

constexpr glm::vec4 kYellow{1, 1, 0, 1};
constexpr float kDegToRad = 3.14159265f / 180.0f;

// Raises a value below `lo` to it, else lowers one above `hi`. Not
// std::clamp: lo > hi happens (a box taller than the room over the resource
// bar), and there a value below lo must still go to lo.
int ClampLowFirst(int v, int lo, int hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// The next item's place in a bar: one item plus the gap along the bar's way.
void Advance(_Orientation o, int w, int h, int& x, int& y) {
  switch (o) {
    case _Orientation::Right: x += w + kGap; break;
    case _Orientation::Left: x -= w + kGap; break;
    case _Orientation::Up: y -= h + kGap; break;
    case _Orientation::Down: y += h + kGap; break;
  }
}

GuiContent TowerButton(const UnitTower& tower, const std::string& tip) {
  return GuiContent::Image(tower.icon ? tower.icon->id : kNoTexture, tip);
}

// The skin's label style at a size and face, wrapping; the skin is read
// every pass so a new skin takes effect at once.
GuiStyle BoldText(const Gui& gui, int size, glm::vec4 color) {
  GuiStyle s = LabelStyle(gui, size, FontStyle::Bold, color);
  s.wordWrap = true;
  return s;
}

}  // namespace

void UI::UpdateBuildList() {
  currentBuildList.clear();
  const BuildableInfo* info = BuildManager::GetBuildInfo();
  if (!info) return;
  const std::vector<Ref<UnitTower>>& towers = BuildManager::GetTowerList();
  for (size_t i = 0; i < towers.size(); ++i) {
    const UnitTower* t = towers[i].get();
    if (!t) continue;
    // The first entry for the tower decides; a later duplicate is ignored.
    for (const TowerAvailability& a : info->towerAvaiList) {
      if (a.ID != t->prefabID) continue;
      if (a.enabledInLvl) currentBuildList.push_back(static_cast<int>(i));
      break;
    }
  }
}

void UI::InitBuildListRect() {
  if (buildMenuType != _BuildMenuType::Fixed) return;
  const Gui& gui = object().engine()->gui();
  const int n = static_cast<int>(currentBuildList.size());
  const int rowY = static_cast<int>(gui.ScreenHeight() - bottomPanelRect.h) - kFixedRowHeight;
  buildListRect = Rect{0, static_cast<float>(rowY), static_cast<float>(kStep * n + kFixedRowHeight),
                       static_cast<float>(kFixedRowHeight)};
  // The area sits on its row above the resource bar whatever the bar's
  // setting; a bar set lower than that row (a scene's "as low as it goes")
  // comes up to it, so its buttons lie inside the area and a press on one
  // is not taken for a click on the battlefield, which would close the
  // menu before the button could act.
  if (buildPanelPos.y > rowY) buildPanelPos.y = rowY;
}

void UI::ClearBuildListRect() {
  if (buildMode != _BuildMode::PointNBuild) return;
  if (buildMenuType == _BuildMenuType::Pie)
    scatteredRectList.clear();
  else
    buildListRect = Rect{};
}

void UI::UpdateBuildListRect() {
  if (buildMode != _BuildMode::DragNDrop) return;
  const Gui& gui = object().engine()->gui();
  PanelPosInfo& p = buildPanelPos;
  const int lowest = static_cast<int>(gui.ScreenHeight()) - p.itemHeight - 35;
  if (p.y > lowest) p.y = lowest;
  const int n = static_cast<int>(BuildManager::GetTowerList().size());
  const int len = n * (p.itemWidth + kGap);
  const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
  const float across = static_cast<float>(len + kGap);
  switch (p.orientation) {
    case _Orientation::Right: buildListRect = Rect{x, y, across, static_cast<float>(p.itemHeight + 6)}; break;
    case _Orientation::Left:
      buildListRect = Rect{static_cast<float>(p.x - len + kGap + p.itemWidth), y, across,
                           static_cast<float>(p.itemHeight + 6)};
      break;
    case _Orientation::Up:
      buildListRect = Rect{x, static_cast<float>(p.y - len + kGap + p.itemHeight),
                           static_cast<float>(p.itemWidth + 6), across};
      break;
    case _Orientation::Down: buildListRect = Rect{x, y, static_cast<float>(p.itemWidth + 6), across}; break;
  }
}

void UI::BuildMenuFix() {
  Gui& gui = object().engine()->gui();
  for (int i = 0; i < 3; ++i) gui.Box(buildListRect, GuiContent());
  const std::vector<Ref<UnitTower>>& towers = BuildManager::GetTowerList();
  const PanelPosInfo& p = buildPanelPos;
  int x = p.x + kGap, y = p.y + kGap;
  const auto slot = [&] {
    return Rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(p.itemWidth),
                static_cast<float>(p.itemHeight)};
  };
  for (int index : currentBuildList) {
    UnitTower* tower = index < static_cast<int>(towers.size()) ? towers[static_cast<size_t>(index)].get() : nullptr;
    if (!tower) continue;
    if (gui.Button(slot(), TowerButton(*tower, std::to_string(index))) && BuildButtonPressed(*tower)) return;
    Advance(p.orientation, p.itemWidth, p.itemHeight, x, y);
  }
  if (gui.Button(slot(), GuiContent("X"))) CloseBuildMenu();
}

void UI::BuildMenuBox() {
  Gui& gui = object().engine()->gui();
  const BuildableInfo* info = BuildManager::GetBuildInfo();
  const Camera* camera = object().engine()->MainCamera();
  // An open menu always has its build point; without one (or a camera to
  // place it) there is nowhere to draw.
  if (!info || !camera) return;
  const glm::vec3 screen = camera->WorldToScreenPoint(info->position) / gui.Scale();
  const int sx = static_cast<int>(screen.x), sy = static_cast<int>(screen.y);
  const int W = static_cast<int>(gui.ScreenWidth()), H = static_cast<int>(gui.ScreenHeight());

  const int n = static_cast<int>(currentBuildList.size());
  const int rows = (n + 2) / 2;  // the towers and the "X", two a row
  const int len = kStep * rows;
  int x = ClampLowFirst(sx - 50, 0, W - 100);
  int y = ClampLowFirst(H - sy + 3 - len / 2, 29, H - len - static_cast<int>(bottomPanelRect.h));

  buildListRect = Rect{static_cast<float>(x - 3), static_cast<float>(y - 3), 109, static_cast<float>(len + 4)};
  for (int i = 0; i < 3; ++i) gui.Box(buildListRect, GuiContent());

  const std::vector<Ref<UnitTower>>& towers = BuildManager::GetTowerList();
  const auto slot = [&] { return Rect{static_cast<float>(x), static_cast<float>(y), kButton, kButton}; };
  int position = 0;
  for (int index : currentBuildList) {
    UnitTower* tower = index < static_cast<int>(towers.size()) ? towers[static_cast<size_t>(index)].get() : nullptr;
    if (!tower) continue;
    if (gui.Button(slot(), TowerButton(*tower, std::to_string(index))) && BuildButtonPressed(*tower)) return;
    if (position % 2 == 1) {
      x -= kStep;
      y += kStep;
    } else {
      x += kStep;
    }
    ++position;
  }
  if (gui.Button(slot(), GuiContent("X"))) CloseBuildMenu();
}

void UI::BuildMenuPie() {
  Gui& gui = object().engine()->gui();
  const BuildableInfo* info = BuildManager::GetBuildInfo();
  const Camera* camera = object().engine()->MainCamera();
  if (!info || !camera) return;
  const glm::vec3 screen = camera->WorldToScreenPoint(info->position) / gui.Scale();
  glm::vec2 centre{screen.x, screen.y};
  const float H = gui.ScreenHeight();

  const int n = static_cast<int>(currentBuildList.size());
  std::vector<glm::vec2> points = GetPieMenuPos(n, glm::vec3(centre, 0), kButton);
  const glm::vec2 shift = CheckShiftPiePos(points, kButton, kButton);
  if (shift != glm::vec2(0)) {
    for (glm::vec2& p : points) p += shift;
    centre += shift;
  }

  // Built apart and published at the end: a build or the "X" clears the
  // list, and what they cleared must stay cleared for the rest of the pass.
  std::vector<Rect> rects(static_cast<size_t>(n) + 1);
  const std::vector<Ref<UnitTower>>& towers = BuildManager::GetTowerList();
  for (int i = 0; i < n && i < static_cast<int>(points.size()); ++i) {
    const int index = currentBuildList[static_cast<size_t>(i)];
    UnitTower* tower = index < static_cast<int>(towers.size()) ? towers[static_cast<size_t>(index)].get() : nullptr;
    if (!tower) continue;
    const glm::vec2 p = points[static_cast<size_t>(i)];
    const Rect r{p.x - kButton / 2, H - p.y - kButton, kButton, kButton};
    rects[static_cast<size_t>(i)] = r;
    gui.Box(r, GuiContent());
    if (gui.Button(r, TowerButton(*tower, std::to_string(index))) && BuildButtonPressed(*tower)) return;
  }
  const Rect close{centre.x - kButton / 2, H - centre.y + kButton / 2, kButton, kButton};
  rects[static_cast<size_t>(n)] = close;
  if (gui.Button(close, GuiContent("X"))) {
    CloseBuildMenu();
    return;
  }
  scatteredRectList = std::move(rects);
}

void UI::BuildMenuAllTowersFix() {
  Gui& gui = object().engine()->gui();
  for (int i = 0; i < 3; ++i) gui.Box(buildListRect, GuiContent());
  const std::vector<Ref<UnitTower>>& towers = BuildManager::GetTowerList();
  const PanelPosInfo& p = buildPanelPos;
  int x = p.x + kGap, y = p.y + kGap;
  for (size_t i = 0; i < towers.size(); ++i) {
    UnitTower* tower = towers[i].get();
    if (!tower) continue;
    const Rect r{static_cast<float>(x), static_cast<float>(y), static_cast<float>(p.itemWidth),
                 static_cast<float>(p.itemHeight)};
    if (gui.Button(r, TowerButton(*tower, std::to_string(i))) && !perkWindow) PressDragBuild(*tower);
    Advance(p.orientation, p.itemWidth, p.itemHeight, x, y);
  }
}

void UI::PressDragBuild(UnitTower& tower) {
  const std::string msg = BuildManager::BuildTowerDragNDrop(tower);
  if (!msg.empty()) DisplayMessage(msg);
}

std::vector<glm::vec2> UI::GetPieMenuPos(int num, glm::vec3 pos, int size) const {
  std::vector<glm::vec2> points;
  if (num == 1) {
    points.emplace_back(pos.x, pos.y + 20);
    return points;
  }
  // Whole degrees between buttons, truncated: four towers are 66 degrees
  // apart, not 66.7, so the fan never quite closes over the build point.
  const int step = 200 / std::max(1, num - 1);
  const float start = num % 2 == 0 ? 82.5f : 80.0f;
  // The circumference holds num buttons with room to spare (2.1 sizes each).
  const float radius = static_cast<float>(num) * static_cast<float>(size) * 2.1f / 6.2831855f;
  for (int i = 0; i < num; ++i) {
    const float a = (start + static_cast<float>(step * i)) * kDegToRad;
    points.emplace_back(pos.x + radius * std::sin(a), pos.y - radius * std::cos(a));
  }
  return points;
}

glm::vec2 UI::CheckShiftPiePos(const std::vector<glm::vec2>& satelitePos, int sizeX, int sizeY) const {
  const Gui& gui = object().engine()->gui();
  const float W = gui.ScreenWidth(), H = gui.ScreenHeight();
  const float half = static_cast<float>(sizeX) * 0.5f;
  const float sy = static_cast<float>(sizeY);
  // Bottom margin: 35 px over the button's height keeps it off the
  // resource bar.
  constexpr float kBottomBar = 35;
  float dx = 0, dy = 0;
  for (const glm::vec2& p : satelitePos) {
    if (p.x < half)
      dx = half - p.x;
    else if (p.x > W - half && W - p.x - half < dx)
      dx = W - p.x - half;
    if (p.y < sy + kBottomBar)
      dy = sy - p.y + kBottomBar;
    else if (p.y > H - sy && H - p.y - sy < dy)
      dy = H - p.y - sy;
  }
  return {dx, dy};
}

bool UI::BuildButtonPressed(UnitTower& tower) {
  const std::string msg = BuildManager::BuildTowerPointNBuild(tower);
  if (!msg.empty()) {
    // The menu stays open so another tower can be chosen.
    DisplayMessage(msg);
    return false;
  }
  buildMenu = false;
  ClearBuildListRect();
  return true;
}

void UI::ShowToolTip(int ID) {
  const std::vector<Ref<UnitTower>>& towers = BuildManager::GetTowerList();
  if (ID < 0 || ID >= static_cast<int>(towers.size())) return;
  const UnitTower* tower = towers[static_cast<size_t>(ID)].get();
  if (!tower) return;
  Gui& gui = object().engine()->gui();
  const float H = gui.ScreenHeight();

  const GuiStyle nameStyle = BoldText(gui, 16, kYellow);
  const GuiStyle& label = gui.Skin().Get("Label");
  const float hn = gui.CalcHeight(GuiContent(tower->unitName), nameStyle, kTipText);
  const std::vector<int> cost = tower->GetCost();
  int priced = 0;
  for (int c : cost)
    if (c >= 1) ++priced;
  const float c = 25.0f * static_cast<float>(priced);
  const std::string& desc = tower->GetDescription();
  const float hd = gui.CalcHeight(GuiContent(desc), label, kTipText);
  const float height = hn + c + hd + 10;

  const glm::vec2 pointer = GuiPointer();
  Rect box{pointer.x, H - pointer.y, kTipWidth, height};
  switch (buildTooltipOrientation) {
    case _OrientationD::TopLeft: box.x -= kTipWidth; box.y -= height; break;
    case _OrientationD::TopRight: box.y -= height; break;
    case _OrientationD::BottomLeft: box.x -= kTipWidth; break;
    case _OrientationD::BottomRight: break;
  }
  for (int i = 0; i < 4; ++i) gui.Box(box, GuiContent());

  gui.BeginGroup(box);
  gui.Label(Rect{5, 5, kTipText, hn}, GuiContent(tower->unitName), &nameStyle);
  const std::vector<Resource>& kinds = GameControl::GetResourceList();
  for (size_t i = 0; i < cost.size(); ++i) {
    if (cost[i] <= 0) continue;
    // Rows keep the slot of their resource, priced or not.
    const float row = 20.0f * static_cast<float>(i);
    const Resource* kind = i < kinds.size() ? &kinds[i] : nullptr;
    if (kind && kind->icon) {
      gui.DrawTexture(Rect{5, hn + 5 + row, 25, 25}, kind->icon->id, ScaleMode::ScaleToFit);
      gui.Label(Rect{30, hn + 7 + row, kTipText, 25}, GuiContent("- " + std::to_string(cost[i])));
    } else {
      const std::string name = kind ? kind->name : std::string();
      gui.Label(Rect{5, hn + 5 + row, kTipText, 25}, GuiContent(" - " + std::to_string(cost[i]) + name));
    }
  }
  gui.Label(Rect{5, hn + c + 5, kTipText, hd}, GuiContent(desc), &label);
  gui.EndGroup();
}

void UI::BuildMenuStep() {
  Gui& gui = object().engine()->gui();
  const bool pointNBuild = buildMode == _BuildMode::PointNBuild;
  if (!pointNBuild) {
    BuildMenuAllTowersFix();
  } else if (buildMenu) {
    switch (buildMenuType) {
      case _BuildMenuType::Pie: BuildMenuPie(); break;
      case _BuildMenuType::Fixed: BuildMenuFix(); break;
      case _BuildMenuType::Box: BuildMenuBox(); break;
    }
  } else {
    buildListRect = Rect{};
  }

  // The tower buttons' tooltips are their indexes in the tower list; text
  // that is no number is some other control's and is left alone.
  const std::string& tip = gui.Tooltip();
  int id = -1;
  const char* end = tip.data() + tip.size();
  const auto [stop, ec] = std::from_chars(tip.data(), end, id);
  const bool hovered = !tip.empty() && ec == std::errc() && stop == end;
  if (hovered) {
    ShowToolTip(id);
    if (pointNBuild && showBuildSample) BuildManager::ShowSampleTower(id);
    gui.SetTooltip("");
  } else if (pointNBuild && showBuildSample) {
    BuildManager::ClearSampleTower();
  }
}

void UI::CloseBuildMenu() {
  buildMenu = false;
  BuildManager::ClearBuildPoint();
  ClearBuildListRect();
}

}  // namespace rd
