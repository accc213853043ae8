// The default interface's keyboard commands, for desktop players: the same
// actions as the buttons, never a rule of their own. Declared in ui.h.
// A key acts only where its button would be shown and does what pressing
// it does; the panel's rules come from ui_tower_panel.cpp. Keys are read
// from the frame's edges (input.h), which show once per frame however many
// steps a fast-forwarded frame runs, so a key never acts twice.
#include <string>
#include <vector>

#include "building/build_manager.h"
#include "interface/ui.h"
#include "level/control/game_control.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/input/input.h"
#include "units/unit_tower.h"

namespace rd {

void UI::HandleKeys() {
  Engine& engine = *object().engine();
  // Keys go to the field being typed in, Escape included (it leaves the field).
  if (engine.gui().TextFocused()) return;
  const Input& in = engine.input();
  const bool ended = GameControl::gameState == _GameState::Ended;

  // Where the Spawn button is shown.
  if (in.KeyDown(Key::Space) && enableSpawnButton && !paused) PressSpawn();

  // On the release, so the press that closed a text field or a window
  // elsewhere does not also pause; both keys at once toggle once.
  if ((in.KeyUp(Key::Escape) || in.KeyUp(Key::P)) && !hide_gui) TogglePause();

  // The time-scale button is hidden while paused.
  if (in.KeyDown(Key::F) && !paused) PressTimeScale();

  if (!ended) {
    for (int k = 0; k < 9; ++k) {
      if (!in.KeyDown(static_cast<Key>(static_cast<int>(Key::Digit1) + k))) continue;
      const std::vector<Ref<UnitTower>>& towers = BuildManager::GetTowerList();
      if (buildMode == _BuildMode::PointNBuild) {
        if (!buildMenu || static_cast<size_t>(k) >= currentBuildList.size()) break;
        const int index = currentBuildList[static_cast<size_t>(k)];
        if (index < 0 || static_cast<size_t>(index) >= towers.size()) break;
        if (UnitTower* t = towers[static_cast<size_t>(index)].get()) BuildButtonPressed(*t);
      } else if (!perkWindow && static_cast<size_t>(k) < towers.size()) {
        if (UnitTower* t = towers[static_cast<size_t>(k)].get()) PressDragBuild(*t);
      }
      break;  // one build per frame, the lowest digit down
    }
  }

  if (UnitTower* tower = PanelTower()) {
    if (in.KeyDown(Key::U) && OffersUpgrade(*tower)) PressUpgrade(*tower);
    if (in.KeyDown(Key::S) && OffersSell(*tower)) tower->Sell();
    if (in.KeyDown(Key::Tab) && OffersPriority(*tower)) PressPriority(*tower);
  }
}

const std::vector<std::string>& UI::KeyHelp() {
  // Process lifetime: a constant table.
  static const std::vector<std::string> kLines = {
      "Space: next wave", "P / Esc: pause", "F: fast-forward", "1-9: build",
      "U: upgrade",       "S: sell",        "Tab: target priority",
  };
  return kLines;
}

}  // namespace rd
