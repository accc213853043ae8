#include "interface/ui_perk.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "interface/label_style.h"
#include "level/control/game_control.h"
#include "level/services/level_statics.h"
#include "level/services/resource_manager.h"
#include "perks/perk_manager.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/gui/gui.h"
#include "platform/render/render.h"

namespace rd {

// First-frame order 1: the perk manager (order 0) has assembled the
// catalogue by the time this starts, so the window never sees the level's
// bare settings list. Waiting a frame instead would leave one frame in which
// the button shows in a level that turns out to have no perks.
RD_REGISTER_COMPONENT_ORDERED(UIPerk, 1)

RD_LEVEL_STATIC(Ref<UIPerk>, UIPerk::uiPerk);
RD_LEVEL_STATIC(bool, UIPerk::hideGui, false);
RD_STATIC_EVENT(Event<bool>, UIPerk::onPerkWindowE);

// camControl is not a content field: a reference from content resolves to
// an object's first component of the named type, and this floor can name
// no camera type; it is set by code or found at the start.
void UIPerk::Describe(Fields<UIPerk>& f) {
  f.Add("showWindow", &UIPerk::showWindow);
  f.Add("selectedID", &UIPerk::selectedID);
  f.Add("showPerkPoint", &UIPerk::showPerkPoint);
  f.Add("maxItemPerRow", &UIPerk::maxItemPerRow);
  f.Add("iconOnly", &UIPerk::iconOnly);
  f.Add("perkGroups", &UIPerk::perkGroups);
  f.Add("spaceX", &UIPerk::spaceX);
  f.Add("spaceY", &UIPerk::spaceY);
  f.Add("groupSpacing", &UIPerk::groupSpacing);
  f.Add("scrollAreaLength", &UIPerk::scrollAreaLength);
  f.Add("scrollPosition", &UIPerk::scrollPosition);
}

namespace {

// The camera control a level has until the interface brings its own; named
// by type because it sits beside the game, where this floor cannot include.
constexpr std::string_view kCamControlType = "OrbitCamera";

constexpr glm::vec4 kWhite{1, 1, 1, 1};
constexpr glm::vec4 kGreen{0, 1, 0, 1};
constexpr glm::vec4 kRed{1, 0, 0, 1};
constexpr glm::vec4 kCyan{0, 1, 1, 1};
constexpr glm::vec4 kYellow{1, 1, 0, 1};

constexpr float kCell = 50;       // cell height, and width with iconOnly
constexpr float kWideCell = 160;  // cell width with names
constexpr float kIcon = 42;


// The cell's picture by state; a missing unlocked or unavailable picture
// was filled with `icon` when the catalogue was assembled.
const Texture* PictureOf(const Perk& perk, int code) {
  if (perk.unlocked) return perk.iconUnlocked;
  if (code != 0) return perk.iconUnavailable;
  return perk.icon;
}

}  // namespace

bool UIPerk::IsWindowOn() {
  const UIPerk* w = uiPerk.get();
  return w && w->showWindow;
}

template <typename OnCell, typename OnCaption>
void UIPerk::Layout(const std::vector<Perk>& perks, OnCell cell, OnCaption caption) const {
  const int perRow = PerRow();
  const float cellW = iconOnly ? kCell : kWideCell;
  int column = 0, row = 0;
  float offset = 0;
  size_t group = 0;
  int inGroup = 0;
  for (size_t i = 0; i < perks.size(); ++i) {
    if (!perks[i].enableInlvl) continue;
    cell(static_cast<int>(i), Rect{(spaceX + cellW) * column + 10, (spaceY + kCell) * row + offset + 10, cellW, kCell});
    // A group of itemCount 0 or less closes after its first perk rather
    // than swallowing the rest of the list.
    if (group < perkGroups.size() && ++inGroup >= perkGroups[group].itemCount) {
      caption(perkGroups[group].label, Rect{10, offset + (spaceY + kCell) * row + 60, 500, 20});
      ++group;
      inGroup = 0;
      column = 0;
      ++row;
      offset += groupSpacing;
      continue;
    }
    if (++column >= perRow) {
      column = 0;
      ++row;
    }
  }
}

int UIPerk::ScrollLength(const std::vector<Perk>& perks) const {
  const int perRow = PerRow();
  int s = static_cast<int>(std::count_if(perks.begin(), perks.end(), [](const Perk& p) { return p.enableInlvl; }));
  for (const PerkGroup& g : perkGroups) s -= std::min(g.itemCount, perRow);
  const int g = static_cast<int>(perkGroups.size());
  // Truncating division, as designed.
  const int estimate = groupSpacing * g + (spaceY + static_cast<int>(kCell)) * (g + (s - 1) / perRow + 1) + 10;
  float bottom = 0;
  const auto lowest = [&bottom](const Rect& r) { bottom = std::max(bottom, r.y + r.h); };
  Layout(perks, [&](int, const Rect& r) { lowest(r); }, [&](const std::string&, const Rect& r) { lowest(r); });
  return std::max({310, estimate, static_cast<int>(std::ceil(bottom)) + 10});
}

void UIPerk::OnCreate() { uiPerk = this; }

void UIPerk::OnFirstFrame() {
  std::vector<Perk>* perks = PerkManager::GetAllPerks();
  if (!perks || perks->empty()) {
    // For good: nothing in a level brings a perk manager later.
    SetEnabled(false);
    return;
  }
  if (!camControl.get()) camControl = FindCamControl();
  scrollAreaLength = ScrollLength(*perks);
  selectedID = PerkManager::GetFirstAvailabelID();
  ready_ = true;
}

void UIPerk::OnDestroyed() {
  if (uiPerk.get() == this) uiPerk = nullptr;
  // A window taken away while open must not leave the view frozen.
  if (Component* cam = showWindow ? camControl.get() : nullptr) cam->SetEnabled(true);
}

Component* UIPerk::FindCamControl() const {
  const Engine* engine = object().engine();
  const TypeInfo* type = TypeRegistry::Find(kCamControlType);
  if (!engine || !type) return nullptr;
  for (Object* o : engine->objects()) {
    if (!o->activeInHierarchy() || o->IsPendingDestroy()) continue;
    for (const auto& c : o->components())
      if (&c->Type() == type) return c.get();
  }
  return nullptr;
}

void UIPerk::SetWindow(bool open) {
  showWindow = open;
  if (Component* cam = camControl.get()) cam->SetEnabled(!open);
  onPerkWindowE.Raise(open);
}

void UIPerk::OnGui() {
  if (!ready_ || hideGui) return;
  std::vector<Perk>* perks = PerkManager::GetAllPerks();
  if (!perks) return;
  Gui& gui = object().engine()->gui();
  const float w = gui.ScreenWidth();
  const float h = gui.ScreenHeight();
  gui.Box(Rect{w - 83, h - 88, 76, 56}, GuiContent());
  if (gui.Button(Rect{w - 80, h - 85, 70, 50}, "Perk\nMenu")) SetWindow(!showWindow);
  if (showWindow && Time::timeScale() > 0) {
    // In front of the level's HUD, which draws after this component: the
    // labels and the ability bar must neither cover the list nor take its
    // clicks.
    const int depth = gui.Depth();
    gui.SetDepth(depth - 1);
    DrawWindow(gui, *perks);
    gui.SetDepth(depth);
  }
}

void UIPerk::DrawWindow(Gui& gui, std::vector<Perk>& perks) {
  const float w = gui.ScreenWidth();
  const float h = gui.ScreenHeight();
  gui.BeginGroup(Rect{w / 2 - 287, h / 2 - 235, 625, 520});
  gui.Box(Rect{0, 0, 575, 470}, GuiContent());
  const GuiStyle title = LabelStyle(gui, 18, FontStyle::Bold, kCyan, TextAnchor::MiddleCenter);
  gui.Label(Rect{217, 10, 140, 25}, "Perk Menu", &title);
  if (showPerkPoint) {
    const GuiStyle count = LabelStyle(gui, 14, FontStyle::Normal, kWhite, TextAnchor::UpperRight);
    gui.Label(Rect{445, 20, 120, 25}, "Perk point: " + std::to_string(PerkManager::perkPoint), &count);
  }
  if (gui.Button(Rect{10, 10, 40, 25}, "X ")) {
    SetWindow(false);
    gui.EndGroup();
    return;
  }

  DrawList(gui, perks);

  // The list may have unlocked nothing, but a selection outside the
  // catalogue (none offered, or a catalogue that shrank) shows no detail.
  if (selectedID >= 0 && static_cast<size_t>(selectedID) < perks.size())
    DrawDetail(gui, perks, perks[static_cast<size_t>(selectedID)]);
  gui.EndGroup();
}

void UIPerk::DrawList(Gui& gui, std::vector<Perk>& perks) {
  scrollPosition = gui.BeginScrollView(Rect{10, 50, 555, 310}, scrollPosition,
                                       Rect{0, 0, 525, static_cast<float>(scrollAreaLength)});
  const GuiStyle captionStyle = LabelStyle(gui, 14, FontStyle::Bold, kYellow);
  Layout(
      perks, [&](int id, const Rect& r) { DrawCell(gui, perks[static_cast<size_t>(id)], id, r); },
      [&](const std::string& label, const Rect& r) { gui.Label(r, label, &captionStyle); });
  gui.EndScrollView();
}

void UIPerk::DrawCell(Gui& gui, const Perk& perk, int id, const Rect& cell) {
  const int code = perk.IsAvailable();
  const bool selected = id == selectedID;
  glm::vec4 color = perk.unlocked ? kGreen : code == 0 ? kWhite : kRed;
  if (selected && !perk.unlocked && code == 0) color = kCyan;
  const GuiStyle name = LabelStyle(gui, selected ? 14 : gui.Skin().label.fontSize,
                             selected ? FontStyle::Bold : FontStyle::Normal, color, TextAnchor::MiddleLeft);

  if (perk.unlocked) gui.Box(cell, GuiContent());
  if (gui.Button(cell, GuiContent())) selectedID = id;

  const Rect picture{cell.x + (iconOnly ? 4.0f : 5.0f), cell.y + 4, kIcon, kIcon};
  const Texture* image = PictureOf(perk, code);
  if (perk.icon && image) gui.DrawTexture(picture, image->id, ScaleMode::ScaleToFit);
  else gui.Box(picture, GuiContent());
  if (!iconOnly) gui.Label(Rect{cell.x + 50, cell.y, 100, kCell}, perk.name, &name);
}

void UIPerk::DrawDetail(Gui& gui, const std::vector<Perk>& perks, const Perk& perk) {
  const int code = perk.IsAvailable();
  gui.BeginGroup(Rect{10, 370, 555, 90});
  gui.Box(Rect{0, 0, 555, 90}, GuiContent());

  const GuiStyle heading = LabelStyle(gui, 14, FontStyle::Bold, kYellow);
  const GuiStyle red = LabelStyle(gui, 14, FontStyle::Normal, kRed);
  const GuiStyle green = LabelStyle(gui, 14, FontStyle::Normal, kGreen);
  const GuiStyle plain = LabelStyle(gui, 14, FontStyle::Normal, kWhite);
  // Measured without wrapping so the status follows the name on its line.
  const float nameW = gui.CalcSize(GuiContent(perk.name), heading).x;
  gui.Label(Rect{5, 5, nameW, 20}, perk.name, &heading);
  if (code != 0) gui.Label(Rect{5 + nameW, 5, 200, 20}, " (Unavailable)", &red);
  else if (perk.unlocked) gui.Label(Rect{5 + nameW, 5, 200, 20}, " (Unlocked)", &green);
  gui.Label(Rect{5, 25, 440, 20}, perk.desp, &plain);

  constexpr float kNeedY = 45;
  if (code == 1) {
    gui.Label(Rect{5, kNeedY, 60, 20}, "Require: ", &red);
    float x = 65;
    for (int p : perk.prereq) {
      // A position outside the catalogue is never met and has no name.
      if (p < 0 || static_cast<size_t>(p) >= perks.size()) continue;
      const std::string& n = perks[static_cast<size_t>(p)].name;
      const float width = gui.CalcSize(GuiContent(n), red).x;
      gui.Label(Rect{x, kNeedY, width, 20}, n, &red);
      x += width + 10;
    }
  } else if (code == 2) {
    gui.Label(Rect{5, kNeedY, 400, 20}, "Available at wave " + std::to_string(perk.waveMin), &red);
  } else if (code == 3) {
    gui.Label(Rect{5, kNeedY, 400, 20}, "Require " + std::to_string(perk.perkMin) + " perk points", &red);
  } else if (perk.RequireResource()) {
    gui.Label(Rect{5, 67, 40, 20}, "Cost:", &plain);
    const std::vector<Resource>& kinds = GameControl::GetResourceList();
    float x = 45;
    for (size_t i = 0; i < perk.costs.size() && i < kinds.size(); ++i) {
      if (perk.costs[i] <= 0) continue;
      const std::string amount = std::to_string(perk.costs[i]);
      if (kinds[i].icon) {
        gui.DrawTexture(Rect{x, 67, 20, 20}, kinds[i].icon->id, ScaleMode::ScaleToFit);
        gui.Label(Rect{x + 20, 67, 40, 20}, amount, &plain);
        x += 60;
      } else {
        const std::string text = amount + " " + kinds[i].name;
        const float width = gui.CalcSize(GuiContent(text), plain).x;
        gui.Label(Rect{x, 67, width, 20}, text, &plain);
        x += width + 10;
      }
    }
  }

  if (code == 0 && !perk.unlocked && gui.Button(Rect{450, 55, 100, 30}, "Unlock")) PerkManager::Unlock(selectedID);
  gui.EndGroup();
}

}  // namespace rd
