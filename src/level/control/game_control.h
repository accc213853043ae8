// The level controller: one per level scene, on the same object as the
// level's ResourceManager and LayerManager. It owns the level state machine
// (_GameState), the player's life and life cap, the life units whose loss
// loses the level, the win and loss decisions, the selected tower and its
// range indicators, the level settings other systems read (refund ratio,
// damage-before-hit, next and main-menu scenes), and the resource facade
// every other system gains, spends and reads resources through.
//
// When it is created it brings the level's shared services up in a fixed
// order: the object pool, the layer registry, the audio manager (when asked
// for), its own state, the indicators, the overlay bar settings, the
// resources (with carry-over) and neutral perk modifiers when the level has
// no perk manager. Before its first frame it reads the wave count and puts
// overlays on a camera of their own ("OverlayCamera").
//
// It decides nothing about waves, creeps or towers: it counts what the spawn
// manager announces, takes the life costs creeps and life units report, and
// shows what the interface selects. A level ends once: after Ended, life
// loss, life-unit hits and cleared waves change nothing, so the life bonus
// and the game-over hand-off happen exactly once.
//
// Its statics are level statics (level_statics.h): the engine puts them back
// to Idle, no controller and no selection when the next scene loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "level/services/level_life.h"
#include "level/services/level_phase.h"
#include "level/services/static_field.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/field.h"
#include "platform/core/live_table.h"
#include "platform/core/routine.h"

namespace rd {

class Object;
class Unit;
class UnitCreep;
class UnitTower;
struct Resource;

enum class _GameState : int32_t { Idle = 0, Started = 1, Ended = 2 };

class GameControl final : public Component, public LevelPhase, public LevelLife {
  RD_COMPONENT(GameControl)
 public:
  // ---- level settings (designer) ----
  int playerLifeCap = 0;  // 0 or less: no cap
  int playerLife = 10;
  float sellTowerRefundRatio = 0.5f;
  // Templates; from creation on they are the instances under this object.
  Ref<Object> rangeIndicatorH;      // disc for all-around towers
  Ref<Object> rangeIndicatorConeH;  // cone for directional towers
  Ref<Object> rangeIndicatorF;      // disc for support towers
  bool showIndicator = true;
  float buildingBarWidthModifier = 1;
  float buildingBarHeightModifier = 1;
  glm::vec3 buildingBarPosOffset{0, -0.5f, 0};
  bool autoCreateOverlayCamera = true;
  bool calculateDmgBeforeHit = false;
  bool useAudioManager = false;
  std::string nextScene;
  std::string mainMenu;
  std::vector<Ref<Unit>> lifeUnit;  // designer order; lost ones are removed

  // ---- state ----
  int totalWaveCount = 0;  // from the spawn manager before the first frame; -1 endless
  int currentWave = 0;     // waves that started spawning
  int waveClearedCount = 0;
  int lifeUnitCountFull = 0;
  bool dragNDrop = false;  // a tower is being dragged for placement

  static void Describe(Fields<GameControl>& f);

  // ---- level statics (level_statics.h) ----
  static _GameState gameState;
  // Published at creation; reads null once that controller is destroyed.
  static Ref<GameControl> gameControl;
  // Reads null once the tower is destroyed.
  static Ref<UnitTower> selectedTower;

  // Process statics; a listener holds a Subscription.
  // Handlers GameMessageHandler, GameOverHandler (true: won), ResourceHandler
  // (after every gain or spend through the facade, rejected ones included),
  // LifeHandler (after every change of life, cap or life units).
  static Event<std::string> onGameMessageE;
  static Event<bool> onGameOverE;
  static Event<> onResourceE;
  static Event<> onLifeE;

  // ---- level facade (act on the published controller) ----
  static void DisplayMessage(const std::string& msg);
  static bool CalculateDmgBeforeHit();
  static float GetSellTowerRefundRatio();
  static void LoadNextScene();
  static void LoadMainMenu();
  // Carries the resources over when the level ended with life left, then
  // asks for the scene (loaded at the end of the frame).
  static void Load(const std::string& levelName);

  static int GetPlayerLife();
  static int GetPlayerLifeCap();
  static std::vector<Ref<Unit>>& GetLifeUnit();
  static int GetLifeUnitCount();
  static int GetFullLifeUnitCount();
  static float GetLifeUnitHPFull();
  static float GetLifeUnitHP();
  static void OnGainLife(int val);
  static void OnIncreaseLifeCap(int val);

  // ---- selection and range indicators ----
  // The tower under a screen point (pixels, origin bottom-left), which
  // becomes the selection; null (selection kept) when there is none.
  static UnitTower* Select(glm::vec3 pointer);
  static void ShowIndicator(UnitTower* tower);
  static void DragNDropIndicator(UnitTower* tower);
  static void ClearIndicator();
  static void ClearSelection();
  static void TowerUpgradeComplete(UnitTower* tower);
  // Every creep on the ground and flying creep layers.
  static std::vector<UnitCreep*> GetAllCreep();

  // ---- resource facade (ResourceManager, then onResourceE on changes) ----
  static int GetResourceCount();
  static void GainResource(int val);
  static void GainResource(int id, int val);
  static void GainResource(const std::vector<int>& val);
  static void SpendResource(const std::vector<int>& val);
  static int GetResourceVal();
  static int GetResourceVal(int id);
  static std::vector<int> GetAllResourceVal();
  static bool HaveSufficientResource(const std::vector<int>& cost);
  static std::vector<Resource>& GetResourceList();

  // ---- handlers, subscribed while active ----
  void OnWaveStartSpawned(int waveID);
  void OnWaveCleared(int waveID);
  void OnDeductUnitLife(Unit& unit);
  void OnDeductLife(int lifeCost);
  void OnTowerDestroy(UnitTower& tower);
  void onTowerDragNDropEnd(std::string msg);

  // LevelPhase: the spawn manager reads and starts the level through these.
  bool HasEnded() const override { return gameState == _GameState::Ended; }
  void MarkStarted() override {
    if (gameState == _GameState::Idle) gameState = _GameState::Started;
  }
  // LevelLife: the perk system gains life and raises the cap through these.
  int PlayerLife() const override { return playerLife; }
  int PlayerLifeCap() const override { return playerLifeCap; }
  void GainLife(int val) override { OnGainLife(val); }
  void IncreaseLifeCap(int val) override { OnIncreaseLifeCap(val); }

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  // Ended once; later calls do nothing.
  void EndLevel(bool win);
  // The indicator that belongs to a tower that shows one (null when that
  // template is not set): support disc, directional cone or all-around disc.
  Object* IndicatorFor(const UnitTower& tower) const;
  void ShowFor(UnitTower& tower);
  void HideAll();
  void CreateOverlayCamera();
  Routine DragNDropRoutine(Ref<UnitTower> tower);

  StaticView<&gameState> gameState_;
  StaticView<&selectedTower> selectedTower_;
};

}  // namespace rd

RD_ENUM_NAMES(rd::_GameState, "Idle", "Started", "Ended")
