#include "interface/ui.h"

#include "level/services/level_statics.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/input/input.h"

namespace rd {

RD_REGISTER_COMPONENT(UI)

RD_LEVEL_STATIC(Ref<UI>, UI::ui);
RD_LEVEL_STATIC(bool, UI::hide_gui, false);
RD_LEVEL_STATIC(bool, UI::is_close_submit, false);
RD_LEVEL_STATIC(int, UI::current_score, 0);

void PanelPosInfo::Describe(Fields<PanelPosInfo>& f) {
  f.Add("orientation", &PanelPosInfo::orientation);
  f.Add("x", &PanelPosInfo::x);
  f.Add("y", &PanelPosInfo::y);
  f.Add("itemWidth", &PanelPosInfo::itemWidth);
  f.Add("itemHeight", &PanelPosInfo::itemHeight);
}

void UI::Describe(Fields<UI>& f) {
  f.Add("submit_prompt", &UI::submit_prompt);
  f.Add("buildMenuType", &UI::buildMenuType);
  f.Add("buildMode", &UI::buildMode);
  f.Add("showBuildSample", &UI::showBuildSample);
  f.Add("showWaveCount", &UI::showWaveCount);
  f.Add("previewWaveInfo", &UI::previewWaveInfo);
  f.Add("fastForwardSpeed", &UI::fastForwardSpeed);
  f.Add("enableTargetPrioritySwitch", &UI::enableTargetPrioritySwitch);
  f.Add("enableTargetDirectionSwitch", &UI::enableTargetDirectionSwitch);
  f.Add("alwaysEnableNextButton", &UI::alwaysEnableNextButton);
  f.Add("showPerkMessage", &UI::showPerkMessage);
  f.Add("abilityPanelPos", &UI::abilityPanelPos);
  f.Add("showEnergy", &UI::showEnergy);
  f.Add("abilityTooltipOrientation", &UI::abilityTooltipOrientation);
  f.Add("buildPanelPos", &UI::buildPanelPos);
  f.Add("buildTooltipOrientation", &UI::buildTooltipOrientation);
  f.Add("skin", &UI::skin);
}

// TODO(hud): everything below.
bool UI::IsPaused() { return ui && ui->paused; }
void UI::DisplayMessage(const std::string& msg) {}
bool UI::IsCursorOnUI(glm::vec3 point) { return false; }
void UI::TogglePause() {}
void UI::Leaderboard(int score) {}
void UI::OnGameOver(bool flag) {}
void UI::OnTowerSelected(UnitTower& tower) {}
void UI::OnTowerDestroy(UnitTower& tower) {}
void UI::OnClearForSpawning(bool flag) {}
void UI::OnNewWave(int wave) {}
void UI::OnTowerDragNDropEnd(std::string msg) {}
void UI::OnGameMessage(std::string msg) {}
void UI::OnUIPerkWindow(bool flag) {}
void UI::OnPerkUnlocked(const std::string& name) {}
void UI::OnRegenLife(int val) {}
void UI::OnBonusLifeWaveCleared(int val) {}
void UI::OnRegenResource(const std::vector<int>& val) {}
void UI::UpdateAbilityListRect() {}
void UI::OnNewTower(const Perk& perk) {}
void UI::OnNewAbility(const Perk& perk) {}
glm::vec2 UI::GuiPointer() const { return {}; }
void UI::OnCreate() {}
void UI::OnFirstFrame() {}
void UI::OnActivate() {}
void UI::OnFrame() {}
void UI::OnGui() {}
void UI::OnDestroyed() {}
void UI::HandlePointer() {}
void UI::DrawWavePreview(Gui& gui) {}
void UI::DrawHud(Gui& gui) {}
void UI::DrawResourceBar(Gui& gui) {}
void UI::EndOfLevel(Gui& gui) {}
void UI::GameOverScreen(Gui& gui) {}
void UI::PauseMenu(Gui& gui) {}
void UI::OptionsPage(Gui& gui) {}
void UI::MessageRoutine(Gui& gui) {}
void UI::AbilityRoutine(Gui& gui) {}
void UI::ShowAbilityToolTip(int ID) {}

}  // namespace rd
