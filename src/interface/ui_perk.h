// The in-level perk window: a "Perk\nMenu" button in the bottom-right corner
// opens a window that lists the level's offered perks as a grid of cells
// (with optional group captions), details the selected one (name,
// description, what it still needs, its cost) and offers "Unlock" when it
// can be unlocked. It owns only its layout settings, its open state and the
// selection; the catalogue, the availability rules and unlocking belong to
// the perk manager (perks/perk_manager.h), the resources to the level
// controller. It draws through the immediate GUI only and changes nothing
// but the perk manager's state, through PerkManager::Unlock.
//
// While the window is open the camera control (camControl; the level's
// OrbitCamera when the scene names none) is switched off, so a drag in the
// window does not turn the view, and the default interface asks IsWindowOn()
// to treat the pointer as being over it. The window is drawn only while the
// game runs (time scale above 0): the pause screen stands in front of it.
//
// All rectangles are GUI pixels (origin top-left), fixed as designed; the
// window is a 625 x 520 group centred on the screen.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "perks/perk.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/live_table.h"

namespace rd {

class Gui;
struct Rect;

class UIPerk final : public Component {
  RD_COMPONENT(UIPerk)
 public:
  // ---- designer fields / state ----
  bool showWindow = false;
  int selectedID = 0;  // catalogue position; below 0 when the level offers none
  // Switched off while the window is open. Set by code (not read from
  // content); found by type at the start when not set.
  Ref<Component> camControl;
  bool showPerkPoint = true;
  int maxItemPerRow = 3;  // read as at least 1
  bool iconOnly = false;  // 50 x 50 picture cells instead of 160 x 50 picture-and-name ones
  std::vector<PerkGroup> perkGroups;
  int spaceX = 10;  // pixels between cells
  int spaceY = 10;
  int groupSpacing = 15;       // extra pixels after each group
  int scrollAreaLength = 300;  // pixel height of the list's content, set at the start
  glm::vec2 scrollPosition{0.0f};

  static void Describe(Fields<UIPerk>& f);

  // ---- level statics (level_statics.h) ----
  // Published when created; reads null once it is destroyed.
  static Ref<UIPerk> uiPerk;
  // Set by the default interface while it hides the GUI (a screenshot
  // mode); nothing here sets it. A level static, so a new level shows
  // its GUI until its interface says otherwise.
  static bool hideGui;

  // Process static; a listener holds a Subscription. Raised with the new
  // state whenever the window opens or closes.
  static Event<bool> onPerkWindowE;

  // A window exists and is open.
  static bool IsWindowOn();

  // The content height the list needs for `perks` (only enableInlvl ones
  // count), with `maxItemPerRow` and the groups as set: the designed
  // estimate, at least 310 (the view's height plus a margin, so a short list
  // never scrolls), and never less than the last cell or caption plus 10.
  // The estimate alone counts one row per group and the rest by the whole
  // list, so a list of several groups with partial rows (the shipped
  // catalogue's) would lose its last row and caption below the content.
  int ScrollLength(const std::vector<Perk>& perks) const;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnGui() override;
  void OnDestroyed() override;

 private:
  void SetWindow(bool open);
  void DrawWindow(Gui& gui, std::vector<Perk>& perks);
  // One walk of the list's layout for drawing and measuring alike: `cell`
  // gets each offered perk's catalogue position and cell rectangle,
  // `caption` each group's label and rectangle, in draw order.
  template <typename OnCell, typename OnCaption>
  void Layout(const std::vector<Perk>& perks, OnCell cell, OnCaption caption) const;
  void DrawList(Gui& gui, std::vector<Perk>& perks);
  void DrawCell(Gui& gui, const Perk& perk, int id, const Rect& cell);
  void DrawDetail(Gui& gui, const std::vector<Perk>& perks, const Perk& perk);
  Component* FindCamControl() const;
  int PerRow() const { return maxItemPerRow < 1 ? 1 : maxItemPerRow; }

  bool ready_ = false;  // set at the start once the catalogue is there
};

}  // namespace rd
