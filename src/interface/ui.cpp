#include "interface/ui.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>

#include "abilities/ability.h"
#include "abilities/ability_manager.h"
#include "ads/ad_engine.h"
#include "building/build_manager.h"
#include "interface/label_style.h"
#include "interface/ui_perk.h"
#include "level/control/game_control.h"
#include "level/control/score_manager.h"
#include "level/services/audio_manager.h"
#include "level/services/interface_settings.h"
#include "level/services/level_statics.h"
#include "level/services/resource_manager.h"
#include "perks/perk_manager.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/gui/gui_skin_loader.h"
#include "platform/host/host_bridge.h"
#include "platform/host/preferences.h"
#include "platform/input/input.h"
#include "units/unit.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"
#include "waves/sub_wave.h"
#include "waves/wave.h"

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

namespace {

constexpr glm::vec4 kBlack{0, 0, 0, 1};
constexpr glm::vec4 kWhite{1, 1, 1, 1};
constexpr glm::vec4 kShadowed{1, 1, 0.5f, 1};  // the light yellow of shadowed labels
constexpr glm::vec4 kPreview{1, 1, 0.15f, 1};
constexpr glm::vec4 kStat{1, 1, 0.8f, 1};
constexpr glm::vec4 kGreen{0, 1, 0, 1};
constexpr glm::vec4 kRed{1, 0, 0, 1};
constexpr glm::vec4 kYellow{1, 1, 0, 1};

// The scene the "Main Menu" buttons ask for, and the level that stands in
// for it while the game ships without a menu.
constexpr const char* kMenuScene = "MenuScreen";
constexpr const char* kFirstLevel = "ExLinearSinglePathUI";

// Seconds a message stays on the screen.
constexpr double kMessageSeconds = 2;
// Seconds between two resource messages of one regeneration.
constexpr double kResourceMessageGap = 0.5;


// Black at `back`, then light yellow at `front` (2 px up and left of it).
// One line, never wrapped: the HUD's rectangles were sized for narrower
// faces than ours, and "Wave: 1 / 12" broken over two lines runs into the
// wave preview below it; the next label stands far enough to the right.
void Shadowed(Gui& gui, const Rect& back, const Rect& front, const std::string& text, int size) {
  GuiStyle dark = LabelStyle(gui, size, FontStyle::Bold, kBlack);
  GuiStyle light = LabelStyle(gui, size, FontStyle::Bold, kShadowed);
  dark.wordWrap = light.wordWrap = false;
  gui.Label(back, text, &dark);
  gui.Label(front, text, &light);
}

// Boxes are drawn over themselves to darken them.
void Boxes(Gui& gui, const Rect& r, int times, const GuiContent& c = GuiContent()) {
  for (int i = 0; i < times; ++i) gui.Box(r, c);
}

// "12.5", "25": the shortest text that reads back as the value.
std::string Num(float v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}
std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

bool Continuous(_SpawnMode mode) {
  return mode == _SpawnMode::Continuous || mode == _SpawnMode::SkippableContinuous;
}

// The point inside a GUI rectangle, both taken on the logical screen of
// height `h` with the point's origin at the bottom-left.
bool OnRect(const Rect& r, glm::vec2 p, float h) { return GuiRectToScreen(r, h).Contains(p); }

TextureId IdOf(const Texture* t) { return t ? t->id : kNoTexture; }

// "90 s" reads "1m30s", "45.4 s" reads "45s".
std::string TimePlayedText(float t) {
  const double rest = std::fmod(static_cast<double>(t), 60.0);
  if (t >= 60) return std::to_string(static_cast<int>(t / 60)) + "m" + Fixed(rest, 0) + "s";
  return Fixed(rest, 0) + "s";
}

}  // namespace

bool UI::IsPaused() { return ui && ui->paused; }

void UI::DisplayMessage(const std::string& msg) {
  UI* self = ui.get();
  if (!self) return;
  self->msgList.push_back(msg);
  self->StartRoutine(self->RemoveOldestMessage());
}

// Each timer takes the oldest entry, whichever that is by then: messages
// posted close together leave in the order they came.
Routine UI::RemoveOldestMessage() {
  co_await WaitSeconds(kMessageSeconds);
  if (!msgList.empty()) msgList.erase(msgList.begin());
}

Routine UI::ResourceMessages(std::vector<int> val) {
  for (size_t i = 0; i < val.size(); ++i) {
    // A kind the level does not have was gained nowhere; it has no name to say.
    const std::vector<Resource>& kinds = GameControl::GetResourceList();
    if (val[i] > 0 && i < kinds.size()) DisplayMessage("Generated " + std::to_string(val[i]) + " " + kinds[i].name + "!");
    co_await WaitSeconds(kResourceMessageGap);
  }
}

bool UI::IsCursorOnUI(glm::vec3 point) {
  const UI* self = ui.get();
  if (!self) return false;
  const Gui& gui = self->object().engine()->gui();
  const glm::vec2 p = glm::vec2(point) / gui.Scale();
  const float h = gui.ScreenHeight();
  for (const Rect* r : {&self->topPanelRect, &self->bottomPanelRect, &self->abilityListRect, &self->buildListRect,
                        &self->towerUIRect})
    if (OnRect(*r, p, h)) return true;
  for (const Rect& r : self->scatteredRectList)
    if (OnRect(r, p, h)) return true;
  return false;
}

glm::vec2 UI::GuiPointer() const {
  Engine* engine = object().engine();
  return engine->input().PointerPosition() / engine->gui().Scale();
}

bool UI::FreePoint(glm::vec3 pointer) const {
  if (paused || perkWindow || UIPerk::IsWindowOn() || IsCursorOnUI(pointer)) return false;
  const Gui& gui = object().engine()->gui();
  // A press on one of the last pass's controls is the control's: the button
  // acts in the GUI pass, and the battlefield must not also take the click.
  return !gui.ControlAt(ScreenToGui(GuiPointer(), gui.ScreenHeight()));
}

void UI::TogglePause() {
  paused = !paused;
  Engine* engine = object().engine();
  if (!paused) {
    engine->SetTimeScale(1);
    return;
  }
  engine->SetTimeScale(0);
  if (currentSelectedTower) {
    GameControl::ClearSelection();
    currentSelectedTower = nullptr;
  }
  if (buildMenu) CloseBuildMenu();
}

void UI::Leaderboard(int score) {
  // The host is another program: whatever it raises, the level's end must
  // still reach its game-over screen, so a failure reads as "signed out".
  HostBridge& host = object().engine()->host();
  try {
    is_login = host.IsLogin();
    if (is_login) host.SubmitScoreOnGBoard(score, "Best Score");
  } catch (const std::exception& e) {
    is_login = false;
    Log::Write(std::string("Leaderboard hand-off failed: ") + e.what() + "; the player counts as signed out");
  }
}

// ---- events ----

void UI::OnGameOver(bool flag) { winLostFlag = flag; }
void UI::OnGameMessage(std::string msg) { DisplayMessage(msg); }
void UI::OnTowerSelected(UnitTower& tower) { currentSelectedTower = &tower; }
void UI::OnTowerDestroy(UnitTower& tower) {
  if (currentSelectedTower.get() == &tower) currentSelectedTower = nullptr;
}
void UI::OnClearForSpawning(bool flag) { enableSpawnButton = flag; }
// The event carries the started wave's index plus 2.
void UI::OnNewWave(int wave) {
  if (wave >= 2) DisplayMessage("Incoming wave " + std::to_string(wave - 1) + "!!");
}
void UI::OnTowerDragNDropEnd(std::string msg) {
  if (!msg.empty()) DisplayMessage(msg);
}
void UI::OnUIPerkWindow(bool flag) {
  if (!flag) {
    perkWindow = false;
    return;
  }
  buildMenu = false;
  perkWindow = true;
  if (currentSelectedTower) {
    GameControl::ClearSelection();
    currentSelectedTower = nullptr;
  }
}
void UI::OnPerkUnlocked(const std::string& name) { DisplayMessage(name + " has been unlocked"); }
void UI::OnRegenLife(int val) {
  if (showPerkMessage) DisplayMessage("Generated " + std::to_string(val) + " life!");
}
void UI::OnBonusLifeWaveCleared(int val) { OnRegenLife(val); }
void UI::OnRegenResource(const std::vector<int>& val) {
  if (showPerkMessage) StartRoutine(ResourceMessages(val));
}
void UI::OnNewTower(const Perk&) { UpdateBuildListRect(); }
void UI::OnNewAbility(const Perk&) { UpdateAbilityListRect(); }

// The length runs by the item width whichever way the bar goes, so a bar
// of tall items laid out upwards or downwards is cut short (as laid out in
// every level so far, with square items, this never shows).
void UI::UpdateAbilityListRect() {
  const PanelPosInfo& p = abilityPanelPos;
  const float n = static_cast<float>(AbilityManager::GetActiveAbilityCount());
  const float L = n * static_cast<float>(p.itemWidth + 3);
  const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
  const float iw = static_cast<float>(p.itemWidth), ih = static_cast<float>(p.itemHeight);
  switch (p.orientation) {
    case _Orientation::Right: abilityListRect = {x - 3, y - 3, L + 3, ih + 6}; break;
    case _Orientation::Left: abilityListRect = {x - L + iw, y - 3, L + 3, ih + 6}; break;
    case _Orientation::Up: abilityListRect = {x - 3, y - L + ih, iw + 6, L + 3}; break;
    case _Orientation::Down: abilityListRect = {x - 3, y - 3, iw + 6, L + 3}; break;
  }
}

// ---- lifecycle ----

void UI::OnCreate() {
  ui = this;
  if (Object* form = submit_prompt.get()) form->SetActive(false);
  Engine* engine = object().engine();
  Preferences& prefs = engine->preferences();
  if (!prefs.HasKey("highscore")) prefs.SetInt("highscore", 0);
  is_close_submit = false;
  hide_gui = false;
  current_score = 0;
  InterfaceSettings::Load(prefs);
  if (InterfaceSettings::fastForwardSpeed > 0) fastForwardSpeed = InterfaceSettings::fastForwardSpeed;
  engine->gui().SetScale(static_cast<float>(InterfaceSettings::guiScalePercent) / 100.0f);
}

// The screen is measured at the start, and again only when the player
// rescales the GUI (the logical screen shrinks); a window resized in play
// keeps the areas where they were.
void UI::OnFirstFrame() { PlaceAreas(); }

void UI::PlaceAreas() {
  const Gui& gui = object().engine()->gui();
  const float w = gui.ScreenWidth(), h = gui.ScreenHeight();
  topPanelRect = {w - 130, 7, 125, 41};
  bottomPanelRect = {-3, h - 25, w + 6, 28};
  UpdateBuildListRect();
  if (AbilityManager::abilityManager) UpdateAbilityListRect();
}

void UI::OnActivate() {
  ListenWhileActive(GameControl::onGameOverE, &UI::OnGameOver);
  ListenWhileActive(GameControl::onGameMessageE, &UI::OnGameMessage);
  ListenWhileActive(UnitTower::onTowerSelectedE, &UI::OnTowerSelected);
  ListenWhileActive(UnitTower::onDestroyE, &UI::OnTowerDestroy);
  ListenWhileActive(SpawnManager::onClearForSpawningE, &UI::OnClearForSpawning);
  ListenWhileActive(SpawnManager::onWaveStartSpawnE, &UI::OnNewWave);
  ListenWhileActive(UnitTower::onDragNDropE, &UI::OnTowerDragNDropEnd);
  ListenWhileActive(UIPerk::onPerkWindowE, &UI::OnUIPerkWindow);
  ListenWhileActive(PerkManager::onPerkUnlockedE, &UI::OnPerkUnlocked);
  ListenWhileActive(PerkManager::onRegenLifeE, &UI::OnRegenLife);
  ListenWhileActive(PerkManager::onLifeBonusWaveClearedE, &UI::OnBonusLifeWaveCleared);
  ListenWhileActive(PerkManager::onRegenResourceE, &UI::OnRegenResource);
  ListenWhileActive(PerkManager::onNewTowerE, &UI::OnNewTower);
  ListenWhileActive(PerkManager::onNewAbilityE, &UI::OnNewAbility);
}

void UI::OnDestroyed() {
  if (ui.get() == this) ui = nullptr;
}

void UI::OnFrame() {
  HandlePointer();
  HandleKeys();
}

void UI::HandlePointer() {
  const Input& input = object().engine()->input();
  const glm::vec3 pointer(input.PointerPosition(), 0);
  if (selectedAbilityID >= 0) {
    AbilityManager::ShowIndicator(glm::vec2(pointer));
    if (input.ButtonDown(PointerButton::Primary) && FreePoint(pointer) && selectedAbility) {
      if (!AbilityManager::CheckTriggerPoint(glm::vec2(pointer))) DisplayMessage("Invalid position");
      else if (AbilityManager::ActivateAbility(selectedAbilityID) == -1) DisplayMessage("Invalid Target");
      selectedAbilityID = -1;
      AbilityManager::UnselectAbility();
    } else if (input.ButtonUp(PointerButton::Secondary) && FreePoint(pointer) && selectedAbility) {
      selectedAbilityID = -1;
      AbilityManager::UnselectAbility();
    }
    return;
  }
  if (!input.ButtonDown(PointerButton::Primary) || !FreePoint(pointer)) return;
  if (UnitTower* tower = GameControl::Select(pointer)) {
    currentSelectedTower = tower;
    if (buildMenu) CloseBuildMenu();
    return;
  }
  if (currentSelectedTower) {
    GameControl::ClearSelection();
    currentSelectedTower = nullptr;
    towerUIRect = {};
  }
  if (buildMode != _BuildMode::PointNBuild) return;
  if (BuildManager::CheckBuildPoint(glm::vec2(pointer)) == _TileStatus::Available) {
    UpdateBuildList();
    InitBuildListRect();
    buildMenu = true;
  } else if (buildMenu) {
    CloseBuildMenu();
  }
}

// ---- the pass ----

void UI::ApplySkin(Gui& gui) {
  if (skin.empty()) return;
  if (!skinTried_) {
    skinTried_ = true;
    std::string error;
    skinLoaded_ = LoadGuiSkin(object().engine()->resources(), skin, skin_, error);
    if (!skinLoaded_) Log::Write("Interface skin " + skin + " not applied, the GUI keeps its own: " + error);
  }
  if (skinLoaded_) gui.SetSkin(skin_);
}

void UI::OnGui() {
  Engine* engine = object().engine();
  Gui& gui = engine->gui();
  ApplySkin(gui);
  if (previewWaveInfo) DrawWavePreview(gui);
  Boxes(gui, topPanelRect, 2);
  DrawHud(gui);
  DrawResourceBar(gui);
  if (GameControl::gameState == _GameState::Ended) {
    EndOfLevel(gui);
  } else {
    gui.SetTooltip("");
    BuildMenuStep();
    if (currentSelectedTower) SelectedTowerUI();
    else towerUIRect = {};
    if (paused) {
      if (option) OptionsPage(gui);
      else PauseMenu(gui);
    }
  }
  MessageRoutine(gui);
  if (AbilityManager::abilityManager) AbilityRoutine(gui);
}

void UI::PressSpawn() {
  if (GameControl::gameState != _GameState::Ended && SpawnManager::Spawn()) enableSpawnButton = false;
}

void UI::PressTimeScale() {
  Engine& engine = *object().engine();
  engine.SetTimeScale(engine.time().timeScale != 1 ? 1.0f : static_cast<float>(fastForwardSpeed));
}

void UI::DrawHud(Gui& gui) {
  Engine* engine = object().engine();
  const float w = gui.ScreenWidth();
  if (!paused) {
    if (enableSpawnButton) {
      Boxes(gui, Rect{w - 215, 7, 80, 41}, 2);
      if (gui.Button(Rect{w - 210, 10, 70, 35}, "Spawn")) PressSpawn();
    }
    const bool fast = engine->time().timeScale != 1;
    const std::string label = fast ? "Timex1" : "Timex" + std::to_string(fastForwardSpeed);
    if (gui.Button(Rect{w - 125, 10, 70, 35}, label)) PressTimeScale();
  }

  std::string life = "Life: " + std::to_string(GameControl::GetPlayerLife());
  if (GameControl::GetPlayerLifeCap() > 0) life += "/" + std::to_string(GameControl::GetPlayerLifeCap());
  Shadowed(gui, Rect{14, 12, 100, 30}, Rect{12, 10, 100, 30}, life, 20);

  if (showWaveCount) {
    std::string wave = "Wave: " + std::to_string(SpawnManager::GetCurrentWaveID());
    if (SpawnManager::GetTotalWaveCount() >= 1) wave += " / " + std::to_string(SpawnManager::GetTotalWaveCount());
    Shadowed(gui, Rect{122, 16, 100, 30}, Rect{120, 14, 100, 30}, wave, 16);
  }
  const bool continuous = Continuous(SpawnManager::GetSpawnMode());
  const float next = SpawnManager::GetTimeNextSpawn();
  if (continuous && next > 0) {
    const float x = showWaveCount ? 240.0f : 120.0f;
    Shadowed(gui, Rect{x + 2, 16, 150, 30}, Rect{x, 14, 150, 30}, "Next Wave: " + Fixed(next, 1) + "s", 16);
  }
  if (ScoreManager::InUse()) {
    const float a = continuous ? 400.0f : 250.0f;
    Shadowed(gui, Rect{a + 2, 16, 100, 30}, Rect{a, 14, 100, 30},
             "Score: " + std::to_string(ScoreManager::displayScore), 16);
  }
  if (!hide_gui && gui.Button(Rect{w - 45, 10, 35, 35}, "II")) TogglePause();
}

void UI::DrawResourceBar(Gui& gui) {
  gui.BeginGroup(bottomPanelRect);
  Boxes(gui, Rect{0, 0, bottomPanelRect.w, bottomPanelRect.h}, 2);
  gui.Label(Rect{10, 2, 70, 25}, "Resource:");
  float x = 80;
  for (const Resource& r : GameControl::GetResourceList()) {
    if (r.icon) {
      gui.DrawTexture(Rect{x, 0, 20, 25}, r.icon->id, ScaleMode::ScaleToFit);
      gui.Label(Rect{x + 20, 2, 40, 25}, std::to_string(r.value));
      x += 60;
    } else {
      const std::string text = std::to_string(r.value) + r.name;
      const float width = gui.CalcSize(GuiContent(text), gui.Skin().label).x;
      gui.Label(Rect{x, 2, width, 25}, text);
      x += width + 20;
    }
  }
  gui.EndGroup();
}

void UI::DrawWavePreview(Gui& gui) {
  const GuiStyle style = LabelStyle(gui, 14, FontStyle::Bold, kPreview);
  const int currentID = SpawnManager::GetCurrentWaveID();
  float e = 42;
  if (Wave* wave = SpawnManager::GetCurrentWave()) {
    const float n = static_cast<float>(wave->subWaves.size());
    Boxes(gui, Rect{10, 42, 100, 25 * n + 25}, 4);
    gui.Label(Rect{15, 45, 200, 25}, "Wave " + std::to_string(currentID) + ":", &style);
    float k = 0;
    for (SubWave& sub : wave->subWaves) {
      if (Unit* unit = sub.GetUnitComponent()) {
        if (unit->icon) gui.DrawTexture(Rect{15, 62 + 25 * k, 28, 28}, unit->icon->id, ScaleMode::ScaleToFit);
        gui.Label(Rect{45, 67 + 25 * k, 40, 25}, std::to_string(sub.count), &style);
      }
      ++k;
    }
    e = 25 * n + 77;
  }
  Wave* next = SpawnManager::GetNextWave();
  if (!next) return;
  const float m = static_cast<float>(next->subWaves.size());
  Boxes(gui, Rect{10, e, 100, 25 * m + 25}, 4);
  // By the waves started, not the wave ID: the ID reads 1 before the first
  // wave too, which would call the first of two waves the final one.
  const SpawnManager* sm = SpawnManager::spawnManager.get();
  const int started = sm ? sm->currentWave : 0;
  const char* caption = SpawnManager::GetTotalWaveCount() == started + 1 ? "Final Wave:"
                        : started != 0                                    ? "Next Wave:"
                                                                          : "First Wave:";
  gui.Label(Rect{15, e + 3, 200, 25}, caption, &style);
  float j = 0;
  for (SubWave& sub : next->subWaves) {
    Unit* unit = sub.GetUnitComponent();
    if (!unit || sub.count <= 0) continue;
    if (unit->icon) gui.DrawTexture(Rect{15, e + 25 * j + 20, 28, 28}, unit->icon->id, ScaleMode::ScaleToFit);
    gui.Label(Rect{45, e + 25 * j + 25, 40, 25}, std::to_string(sub.count), &style);
    ++j;
  }
}

// ---- the level's end ----

void UI::EndOfLevel(Gui& gui) {
  Engine* engine = object().engine();
  current_score = ScoreManager::GetPlayerScore();
  // Nothing raises the stored best, so every level ending above it hands
  // its score over once, in the first pass after the end.
  if (current_score > engine->preferences().GetInt("highscore", 0) && !is_close_submit) {
    hide_gui = UIPerk::hideGui = true;
    Leaderboard(current_score);
    is_close_submit = true;
    return;
  }
  hide_gui = UIPerk::hideGui = false;
  if (Object* form = submit_prompt.get()) form->SetActive(false);
  GameOverScreen(gui);
  if (!is_fullads) {
    is_fullads = true;
    if (AdEngine* ads = AdEngine::_instance.get()) ads->fullAd();
  }
}

void UI::LoadMenuScene() {
  Engine* engine = object().engine();
  std::string error;
  if (engine->resources().ScenePath(kMenuScene, &error)) {
    engine->LoadScene(kMenuScene);
    return;
  }
  Log::Write(std::string("Main menu scene ") + kMenuScene + " cannot be loaded (" + error + "); loading " +
             kFirstLevel + " instead");
  engine->LoadScene(kFirstLevel);
}

void UI::GameOverScreen(Gui& gui) {
  Engine* engine = object().engine();
  const float c = gui.ScreenWidth() / 2;
  const float v = gui.ScreenHeight() * 0.3f;
  Boxes(gui, Rect{c - 190, v, 380, 250}, 4);
  const GuiStyle title = LabelStyle(gui, 20, FontStyle::Bold, winLostFlag ? kGreen : kRed, TextAnchor::MiddleCenter);
  gui.Label(Rect{c - 125, v + 10, 250, 30}, winLostFlag ? "Level Complete" : "Level Lost", &title);

  if (ScoreManager::InUse() && winLostFlag) {
    const float y0 = v + 50;
    const GuiStyle left = LabelStyle(gui, 14, FontStyle::Normal, kStat);
    const GuiStyle right = LabelStyle(gui, 14, FontStyle::Normal, kStat, TextAnchor::UpperRight);
    const GuiStyle totalLeft = LabelStyle(gui, 20, FontStyle::Normal, kShadowed);
    const GuiStyle totalRight = LabelStyle(gui, 20, FontStyle::Normal, kShadowed, TextAnchor::UpperRight);
    const struct {
      float dy;
      const char* caption;
      std::string value;
      bool total;
    } rows[] = {
        {0, "Time played: ", TimePlayedText(ScoreManager::GetTimeEscalated()), false},
        {25, "Total Kill: ", std::to_string(ScoreManager::GetTotalCreepKill()), false},
        {50, "Clean Wave: ", std::to_string(ScoreManager::GetTotalCleanWave()), false},
        {75, "Highest Clean Wave Streak: ", std::to_string(ScoreManager::GetHighestCleanWaveStreak()), false},
        {105, "Total Score: ", std::to_string(ScoreManager::GetPlayerScore()), true},
    };
    for (const auto& row : rows) {
      const Rect r{c - 125, y0 + row.dy, 250, 30};
      gui.Label(r, row.caption, row.total ? &totalLeft : &left);
      gui.Label(r, row.value, row.total ? &totalRight : &right);
    }
  }

  const float d = alwaysEnableNextButton || winLostFlag ? -160.0f : -105.0f;
  const float y = v + 210;
  if (gui.Button(Rect{c + d, y, 100, 30}, "Restart Level")) {
    is_fullads = false;
    engine->SetTimeScale(1);
    engine->ReloadScene();
  }
  // The wide layout leaves a button's room between the two for the next
  // level, offered once this one is won.
  const GameControl* control = GameControl::gameControl.get();
  if (winLostFlag && control && !control->nextScene.empty() &&
      gui.Button(Rect{c + d + 110, y, 100, 30}, "Next Level")) {
    is_fullads = false;
    engine->SetTimeScale(1);
    GameControl::LoadNextScene();
  }
  if (gui.Button(Rect{c + d + 220, y, 100, 30}, "Main Menu")) {
    is_fullads = false;
    engine->SetTimeScale(1);
    LoadMenuScene();
  }
}

// ---- pause ----

void UI::PauseMenu(Gui& gui) {
  Engine* engine = object().engine();
  const float w = gui.ScreenWidth();
  const float v = gui.ScreenHeight() * 0.35f;
  Boxes(gui, Rect{w / 2 - 100, v, 200, 220}, 4, "Game Paused");
  const float x = w / 2 - 50;
  if (gui.Button(Rect{x, v + 30, 100, 30}, "Resume Game")) TogglePause();
  if (gui.Button(Rect{x, v + 65, 100, 30}, "Option")) option = true;
  if (gui.Button(Rect{x, v + 100, 100, 30}, "Restart Level")) {
    engine->SetTimeScale(1);
    engine->ReloadScene();
    if (AdEngine* ads = AdEngine::_instance.get(); ads && !is_fullads) ads->fullAd();
  }
  if (gui.Button(Rect{x, v + 135, 100, 30}, "Main Menu")) {
    engine->SetTimeScale(1);
    if (AdEngine* ads = AdEngine::_instance.get(); ads && !is_fullads) ads->fullAd();
    LoadMenuScene();
  }
  // The keyboard's commands under the box, in two columns, so the list
  // still fits below it on a short screen (480 px: the box ends at 0.35 H +
  // 220).
  const std::vector<std::string>& keys = KeyHelp();
  const GuiStyle help = LabelStyle(gui, 12, FontStyle::Normal, kWhite);
  const size_t rows = (keys.size() + 1) / 2;
  for (size_t i = 0; i < keys.size(); ++i) {
    const float column = static_cast<float>(i / rows), row = static_cast<float>(i % rows);
    gui.Label(Rect{w / 2 - 150 + 150 * column, v + 224 + 16 * row, 150, 18}, keys[i], &help);
  }
}

void UI::OptionsPage(Gui& gui) {
  const float w = gui.ScreenWidth();
  const float v = gui.ScreenHeight() * 0.35f;
  const float x0 = w / 2 - 60;
  // The player's own settings take a second column, so the volume rows and
  // Back keep their places and the box still fits a short screen.
  Boxes(gui, Rect{w / 2 - 100, v, 380, 200}, 4, "Option");
  gui.Label(Rect{x0, v + 35, 150, 30}, "Music Volume: " + Fixed(musicVol * 100, 0) + "%");
  const float music = gui.HorizontalSlider(Rect{x0, v + 55, 120, 30}, musicVol, 0, 1);
  gui.Label(Rect{x0, v + 90, 150, 30}, "SFX Volume: " + Fixed(sfxVol * 100, 0) + "%");
  const float sfx = gui.HorizontalSlider(Rect{x0, v + 110, 120, 30}, sfxVol, 0, 1);
  if (music != musicVol || sfx != sfxVol) {
    musicVol = music;
    sfxVol = sfx;
    AudioManager::SetSFXVolume(sfxVol);
    AudioManager::SetMusicVolume(musicVol);
  }
  if (gui.Button(Rect{w / 2 - 50, v + 145, 100, 30}, "Back")) option = false;
  ExtraOptions(gui, w / 2 + 100, v);
}

void UI::ExtraOptions(Gui& gui, float x, float v) {
  Engine* engine = object().engine();
  bool save = false;
  gui.Label(Rect{x, v + 35, 160, 30}, "Fast-forward: " + std::to_string(fastForwardSpeed) + "x");
  float bx = x;
  for (int speed : InterfaceSettings::kFastForwardChoices) {
    if (gui.Button(Rect{bx, v + 55, 50, 30}, std::to_string(speed) + "x")) {
      InterfaceSettings::fastForwardSpeed = speed;
      fastForwardSpeed = speed;
      save = true;
    }
    bx += 55;
  }
  gui.Label(Rect{x, v + 90, 160, 30}, "GUI Scale: " + std::to_string(InterfaceSettings::guiScalePercent) + "%");
  const float picked = gui.HorizontalSlider(Rect{x, v + 110, 160, 30},
                                            static_cast<float>(InterfaceSettings::guiScalePercent), 100, 200);
  // Steps of 10 %: a slider's every pixel would rescale the whole screen.
  const int percent = static_cast<int>(std::lround(picked / 10)) * 10;
  if (percent != InterfaceSettings::guiScalePercent) {
    InterfaceSettings::guiScalePercent = percent;
    gui.SetScale(static_cast<float>(percent) / 100.0f);
    PlaceAreas();
    save = true;
  }
  const bool palette = gui.Toggle(Rect{x, v + 145, 170, 30}, InterfaceSettings::colourBlindPalette,
                                  "Colour-blind palette");
  if (palette != InterfaceSettings::colourBlindPalette) {
    InterfaceSettings::colourBlindPalette = palette;
    save = true;
  }
  if (save) InterfaceSettings::Save(engine->preferences());
}

// ---- messages ----

void UI::MessageRoutine(Gui& gui) {
  if (msgList.empty()) return;
  std::string text;
  for (const std::string& m : msgList) text += m + "\n";
  const float w = gui.ScreenWidth(), h = gui.ScreenHeight();
  const GuiStyle dark = LabelStyle(gui, 14, FontStyle::Bold, kBlack, TextAnchor::LowerCenter);
  const GuiStyle light = LabelStyle(gui, 14, FontStyle::Bold, kWhite, TextAnchor::LowerCenter);
  gui.Label(Rect{0, 0, w, h / 2}, text, &dark);
  gui.Label(Rect{-2, -2, w, h / 2}, text, &light);
}

// ---- abilities ----

void UI::AbilityRoutine(Gui& gui) {
  const PanelPosInfo& p = abilityPanelPos;
  const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
  const float iw = static_cast<float>(p.itemWidth), ih = static_cast<float>(p.itemHeight);
  if (showEnergy) {
    const std::string energy = "Energy: " + Fixed(AbilityManager::GetCurrentEnergy(), 0) + "/" +
                               Fixed(AbilityManager::GetMaximumEnergy(), 0);
    const GuiStyle dark = LabelStyle(gui, 16, FontStyle::Bold, kBlack);
    const GuiStyle light = LabelStyle(gui, 16, FontStyle::Bold, kShadowed);
    gui.Label(Rect{x, y - 20, 500, 30}, energy, &dark);
    gui.Label(Rect{x - 2, y - 22, 500, 30}, energy, &light);
  }
  Boxes(gui, abilityListRect, 3);

  const GuiStyle uses = LabelStyle(gui, 12, FontStyle::Bold, kRed, TextAnchor::UpperRight);
  const GuiStyle cooldown = LabelStyle(gui, 12, FontStyle::Normal, kWhite, TextAnchor::LowerRight);
  const std::vector<Ability*> list = AbilityManager::GetActiveAbilityList();
  Rect item{x, y, iw, ih};
  for (size_t i = 0; i < list.size(); ++i) {
    Ability& a = *list[i];
    const int id = static_cast<int>(i);
    if (a.maxUseCount > 0) gui.Label(item, std::to_string(a.maxUseCount - a.usedCount), &uses);
    if (a.cooldown > 0) {
      gui.Box(item, GuiContent::Image(IdOf(a.iconUnavailable)));
      gui.Label(item, Fixed(a.cooldown, 1) + "s", &cooldown);
    } else {
      const std::string tip = std::to_string(id);
      if (gui.Button(item, GuiContent::Image(IdOf(a.icon), tip))) {
        switch (AbilityManager::SelectAbility(id)) {
          case 3: DisplayMessage("Insufficient resource"); break;
          case 2: DisplayMessage("Insufficient energy"); break;
          case 1: DisplayMessage("Ability is on cooldown"); break;
          case 0:
            selectedAbilityID = id;
            selectedAbility = &a;
            break;
          default: break;  // 100: it was awaiting a target already and stays recorded
        }
      }
    }
    switch (p.orientation) {
      case _Orientation::Right: item.x += iw + 3; break;
      case _Orientation::Left: item.x -= iw + 3; break;
      case _Orientation::Up: item.y -= ih + 3; break;
      case _Orientation::Down: item.y += ih + 3; break;
    }
  }

  const std::string& tip = gui.Tooltip();
  if (tip.empty()) return;
  int pos = -1;
  const auto [end, ec] = std::from_chars(tip.data(), tip.data() + tip.size(), pos);
  // The button's tooltip is its place in the bar; the tooltip names the
  // ability by its catalogue ID, which the place maps to.
  if (ec == std::errc() && end == tip.data() + tip.size() && pos >= 0 && static_cast<size_t>(pos) < list.size())
    ShowAbilityToolTip(list[static_cast<size_t>(pos)]->ID);
  gui.SetTooltip("");
}

void UI::ShowAbilityToolTip(int ID) {
  const Ability* a = AbilityManager::GetMatchingAbility(ID);
  if (!a) return;
  Gui& gui = object().engine()->gui();
  GuiStyle nameStyle = LabelStyle(gui, 16, FontStyle::Bold, kYellow);
  nameStyle.wordWrap = true;
  const float hn = gui.CalcHeight(GuiContent(a->name), nameStyle, 150);
  float c = 0;
  for (int cost : a->costs)
    if (cost >= 1) c += 25;
  const GuiStyle& label = gui.Skin().label;
  const float hd = a->desp.empty() ? 0 : gui.CalcHeight(GuiContent(a->desp), label, 150);
  const float height = hn + c + hd + 30;

  const glm::vec2 pointer = GuiPointer();
  const float px = pointer.x, py = pointer.y, h = gui.ScreenHeight();
  Rect box{px, h - py, 160, height};
  switch (abilityTooltipOrientation) {
    case _OrientationD::TopLeft: box.x = px - 160; box.y = h - py - height; break;
    case _OrientationD::TopRight: box.y = h - py - height; break;
    case _OrientationD::BottomLeft: box.x = px - 160; break;
    case _OrientationD::BottomRight: break;
  }
  gui.BeginGroup(box);
  Boxes(gui, Rect{0, 0, 160, height}, 4);
  gui.Label(Rect{5, 5, 150, hn}, a->name, &nameStyle);
  gui.Label(Rect{5, hn + 7, 150, 25}, "Energy - " + Num(a->energy));
  const std::vector<Resource>& kinds = GameControl::GetResourceList();
  for (size_t i = 0; i < a->costs.size(); ++i) {
    const int cost = a->costs[i];
    if (cost <= 0) continue;
    const float row = 20.0f * static_cast<float>(i);
    const Resource* kind = i < kinds.size() ? &kinds[i] : nullptr;
    if (kind && kind->icon) {
      gui.DrawTexture(Rect{5, hn + 25 + row, 25, 25}, kind->icon->id, ScaleMode::ScaleToFit);
      gui.Label(Rect{30, hn + 27 + row, 150, 25}, "- " + std::to_string(cost));
    } else {
      gui.Label(Rect{5, hn + 25 + row, 150, 25}, " - " + std::to_string(cost) + (kind ? kind->name : std::string()));
    }
  }
  if (!a->desp.empty()) gui.Label(Rect{5, hn + 25 + c, 150, hd}, a->desp, &label);
  gui.EndGroup();
}

}  // namespace rd
