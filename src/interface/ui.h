// The level's default interface: the heads-up display (life, waves, the
// next-wave countdown, score, resources, the spawn, time-scale and pause
// buttons), the wave preview, the message queue, the ability bar and its
// tooltip, the pause menu and options page, the game-over screen and the
// end-of-level score hand-off to the host; the build menus and the build
// tooltip; the selected-tower panel; and the keyboard commands. It turns the
// player's clicks on the battlefield into tower selection, build-point
// selection and ability targeting.
//
// It owns only the interface state below (what is open, what is selected,
// the panels' rectangles, the queued messages). Rules belong to the
// managers it calls: building to BuildManager, abilities to AbilityManager,
// towers' upgrades and sales to UnitTower, waves to SpawnManager, the
// selection and resources to GameControl. It changes game state only
// through those calls, and draws through the immediate GUI only.
//
// One class, four files by concern: ui.cpp (creation, events, pointer
// handling, the pass, HUD, preview, messages, abilities, pause, options,
// game over, hand-off), ui_build_menu.cpp (the build menus and tooltip),
// ui_tower_panel.cpp (the selected-tower panel), ui_keys.cpp (the keyboard).
//
// Rectangles are GUI pixels (origin top-left, y down) of the GUI's logical
// screen W x H (gui.h: the physical screen divided by the GUI scale); the
// pointer is in screen coordinates (origin bottom-left). GuiPointer() gives
// the pointer on the logical screen, which is what every rectangle test
// here takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/enum_names.h"
#include "platform/core/live_table.h"
#include "platform/gui/gui.h"

namespace rd {

struct Ability;
class Object;
class UnitTower;
struct Perk;
struct Texture;

enum class _BuildMenuType : int32_t { Pie = 0, Fixed = 1, Box = 2 };
enum class _BuildMode : int32_t { PointNBuild = 0, DragNDrop = 1 };
// The direction in which a bar's items follow each other.
enum class _Orientation : int32_t { Right = 0, Left = 1, Up = 2, Down = 3 };
// The corner of the pointer at which a tooltip opens.
enum class _OrientationD : int32_t { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

// Where a bar of items stands: its first item at (x, y), GUI pixels.
struct PanelPosInfo {
  _Orientation orientation = _Orientation::Right;
  int x = 0;
  int y = 0;
  int itemWidth = 50;
  int itemHeight = 50;

  static void Describe(Fields<PanelPosInfo>& f);
};

class UI final : public Component {
  RD_COMPONENT(UI)
 public:
  // ---- designer fields ----
  Ref<Object> submit_prompt;  // the score form; kept inactive here
  _BuildMenuType buildMenuType = _BuildMenuType::Pie;
  _BuildMode buildMode = _BuildMode::PointNBuild;
  bool showBuildSample = true;
  bool showWaveCount = true;
  bool previewWaveInfo = true;
  // The time scale the fast-forward button sets; the player's choice in
  // the options (3, 8 or 16, kept in the preferences) replaces the scene's.
  int fastForwardSpeed = 3;
  bool enableTargetPrioritySwitch = true;
  bool enableTargetDirectionSwitch = true;
  bool alwaysEnableNextButton = true;
  bool showPerkMessage = true;
  PanelPosInfo abilityPanelPos;
  bool showEnergy = true;
  _OrientationD abilityTooltipOrientation = _OrientationD::TopRight;
  PanelPosInfo buildPanelPos;
  _OrientationD buildTooltipOrientation = _OrientationD::TopLeft;
  std::string skin;  // a skin resource path (gui_skin_loader.h); empty keeps the GUI's default

  // ---- state ----
  bool enableSpawnButton = true;
  bool buildMenu = false;
  Ref<UnitTower> currentSelectedTower;
  std::vector<int> currentBuildList;  // indexes into BuildManager::GetTowerList()
  bool winLostFlag = false;
  bool paused = false;
  bool perkWindow = false;
  int selectedAbilityID = -1;  // position in the active-ability list; -1 none
  Ability* selectedAbility = nullptr;
  Rect topPanelRect;
  Rect bottomPanelRect;
  Rect buildListRect;
  Rect abilityListRect;
  Rect towerUIRect;
  std::vector<Rect> scatteredRectList;
  bool is_fullads = false;
  bool is_login = false;
  float musicVol = 0.7f;
  float sfxVol = 0.7f;
  bool option = false;
  std::vector<std::string> msgList;  // oldest first

  static void Describe(Fields<UI>& f);

  // ---- level statics (level_statics.h) ----
  // Published when created; reads null once it is destroyed.
  static Ref<UI> ui;
  // Set only in the pass that makes the score hand-off: the pause button,
  // Escape and the panels that ask (the perk button) stand aside.
  static bool hide_gui;
  // The end-of-level hand-off was made (or the score form was closed).
  static bool is_close_submit;
  // The player's score taken when the level ended, for the score form.
  static int current_score;

  // ---- static operations (act on the published interface) ----
  static bool IsPaused();
  static void DisplayMessage(const std::string& msg);
  // Whether a screen point (origin bottom-left, physical pixels) lies on
  // one of the interface's areas.
  static bool IsCursorOnUI(glm::vec3 point);

  void TogglePause();
  // Hands the score to the host's platform leaderboard when signed in.
  void Leaderboard(int score);

  // ---- event handlers (subscribed while active) ----
  void OnGameOver(bool flag);
  void OnTowerSelected(UnitTower& tower);
  void OnTowerDestroy(UnitTower& tower);
  void OnClearForSpawning(bool flag);
  void OnNewWave(int wave);
  void OnTowerDragNDropEnd(std::string msg);
  void OnGameMessage(std::string msg);  // DisplayMessage
  void OnUIPerkWindow(bool flag);
  void OnPerkUnlocked(const std::string& name);
  void OnRegenLife(int val);
  void OnBonusLifeWaveCleared(int val);
  void OnRegenResource(const std::vector<int>& val);
  void UpdateAbilityListRect();
  void OnNewTower(const Perk& perk);    // UpdateBuildListRect
  void OnNewAbility(const Perk& perk);  // UpdateAbilityListRect

  // ---- build menus and tooltip (ui_build_menu.cpp) ----
  void UpdateBuildList();
  void InitBuildListRect();
  void ClearBuildListRect();
  void UpdateBuildListRect();
  void BuildMenuFix();
  void BuildMenuBox();
  void BuildMenuPie();
  void BuildMenuAllTowersFix();
  // Button centres around `pos` (screen coordinates), `size` pixels apart.
  std::vector<glm::vec2> GetPieMenuPos(int num, glm::vec3 pos, int size) const;
  glm::vec2 CheckShiftPiePos(const std::vector<glm::vec2>& satelitePos, int sizeX, int sizeY) const;
  bool BuildButtonPressed(UnitTower& tower);
  void ShowToolTip(int ID);
  // Step 8's build part of the pass: the menu of the mode, then the
  // tooltip and the sample tower.
  void BuildMenuStep();
  // Closes an open point-and-build menu: the flag, the build point, the area.
  void CloseBuildMenu();

  // ---- selected-tower panel (ui_tower_panel.cpp) ----
  void SelectedTowerUI();
  std::string AddCriticalLabel() const;
  // The panel's figures text for `tower` (without the description).
  std::string TowerFigures(UnitTower& tower) const;
  // The priority the panel's button moves `current` to.
  static int NextTargetPriority(int current);

  // ---- keyboard (ui_keys.cpp) ----
  // Every frame after the pointer: Space, P / Escape, F, 1-9, U, S, Tab.
  void HandleKeys();
  // The keys as the pause page lists them, one "key: action" per entry.
  static const std::vector<std::string>& KeyHelp();

  // The pointer on the GUI's logical screen (origin bottom-left).
  glm::vec2 GuiPointer() const;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnActivate() override;
  void OnFrame() override;
  void OnGui() override;
  void OnDestroyed() override;

 private:
  void HandlePointer();
  void DrawWavePreview(Gui& gui);
  void DrawHud(Gui& gui);
  void DrawResourceBar(Gui& gui);
  void EndOfLevel(Gui& gui);
  void GameOverScreen(Gui& gui);
  void PauseMenu(Gui& gui);
  void OptionsPage(Gui& gui);
  void MessageRoutine(Gui& gui);
  void AbilityRoutine(Gui& gui);
  void ShowAbilityToolTip(int ID);

  // private state of the build menus (ui_build_menu.cpp)
  // A drag-bar button's press: the drag starts, or its refusal is posted.
  void PressDragBuild(UnitTower& tower);
  // private state of the tower panel (ui_tower_panel.cpp)
  // The panel's rules, which the keys share so that a key acts only where
  // the panel's control would be shown. PanelTower is the selected tower
  // while the panel is drawn (one is selected and the level has not ended),
  // else null.
  UnitTower* PanelTower() const;
  static bool OffersUpgrade(const UnitTower& tower);
  static bool OffersSell(const UnitTower& tower);
  bool OffersPriority(const UnitTower& tower) const;
  void PressUpgrade(UnitTower& tower);
  void PressPriority(UnitTower& tower);
  // private state of the keyboard (ui_keys.cpp)
  // private state of the rest (ui.cpp)
  // The Spawn and time-scale buttons' presses, which the keys share.
  void PressSpawn();
  void PressTimeScale();
  Routine RemoveOldestMessage();
  Routine ResourceMessages(std::vector<int> val);
  // Free for the battlefield: off the interface's areas and off the GUI's
  // controls, not paused, no perk window.
  bool FreePoint(glm::vec3 pointer) const;
  void LoadMenuScene();
  void ApplySkin(Gui& gui);
  void ExtraOptions(Gui& gui, float x, float v);
  // The top and bottom panels, the build bar and the ability bar on the
  // logical screen as it is now.
  void PlaceAreas();
  bool skinTried_ = false;  // the skin file is read once per interface
  bool skinLoaded_ = false;
  GuiSkin skin_;
};

}  // namespace rd

RD_ENUM_NAMES(rd::_BuildMenuType, "Pie", "Fixed", "Box")
RD_ENUM_NAMES(rd::_BuildMode, "PointNBuild", "DragNDrop")
RD_ENUM_NAMES(rd::_Orientation, "Right", "Left", "Up", "Down")
RD_ENUM_NAMES(rd::_OrientationD, "TopLeft", "TopRight", "BottomLeft", "BottomRight")
