/*
 * Runs the rules of a level from the first wave to a win or a loss, and shows the range indicator
 * of the selected or dragged tower. Wave, creep, life-unit and tower events come in through the
 * subscriptions of OnActivate; their handlers change the counts and the life, and EndLevel closes
 * the level. Interface and towers call static functions, which reach the instance that OnCreate
 * publishes in gameControl. Gains and spends go on to ResourceManager and are then announced
 * through onResourceE. State, selection and controller are level statics, so the static functions
 * and the instance work on the same values.
 */
#include "level/control/game_control.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "level/services/audio_manager.h"
#include "level/services/interface_settings.h"
#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "level/services/overlay_bar_sizes.h"
#include "level/services/resource_manager.h"
#include "perks/perk_manager.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "units/unit.h"
#include "units/unit_creep.h"
#include "units/tower_level_hooks.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace rd {

RD_REGISTER_COMPONENT(GameControl)

RD_LEVEL_STATIC(_GameState, GameControl::gameState, _GameState::Idle);
// The life, indicator and scene functions below go through this reference. While it is null they
// return a default or do nothing, so callers need no check of their own.
RD_LEVEL_STATIC(Ref<GameControl>, GameControl::gameControl);
RD_LEVEL_STATIC(Ref<UnitTower>, GameControl::selectedTower);
RD_STATIC_EVENT(Event<std::string>, GameControl::onGameMessageE);
RD_STATIC_EVENT(Event<bool>, GameControl::onGameOverE);
RD_STATIC_EVENT(Event<>, GameControl::onResourceE);
RD_STATIC_EVENT(Event<>, GameControl::onLifeE);

void GameControl::Describe(Fields<GameControl>& f) {
  f.Add("playerLifeCap", &GameControl::playerLifeCap);
  f.Add("playerLife", &GameControl::playerLife);
  f.Add("sellTowerRefundRatio", &GameControl::sellTowerRefundRatio);
  f.Add("rangeIndicatorH", &GameControl::rangeIndicatorH);
  f.Add("rangeIndicatorConeH", &GameControl::rangeIndicatorConeH);
  f.Add("rangeIndicatorF", &GameControl::rangeIndicatorF);
  f.Add("showIndicator", &GameControl::showIndicator);
  f.Add("buildingBarWidthModifier", &GameControl::buildingBarWidthModifier);
  f.Add("buildingBarHeightModifier", &GameControl::buildingBarHeightModifier);
  f.Add("buildingBarPosOffset", &GameControl::buildingBarPosOffset);
  f.Add("autoCreateOverlayCamera", &GameControl::autoCreateOverlayCamera);
  f.Add("calculateDmgBeforeHit", &GameControl::calculateDmgBeforeHit);
  f.Add("useAudioManager", &GameControl::useAudioManager);
  f.Add("nextScene", &GameControl::nextScene);
  f.Add("mainMenu", &GameControl::mainMenu);
  f.Add("lifeUnit", &GameControl::lifeUnit);
  f.Add("totalWaveCount", &GameControl::totalWaveCount);
  f.Add("currentWave", &GameControl::currentWave);
  f.Add("waveClearedCount", &GameControl::waveClearedCount);
  f.Add("lifeUnitCountFull", &GameControl::lifeUnitCountFull);
  f.Add("dragNDrop", &GameControl::dragNDrop);
  // Shown here for the dump; the state hash takes them from the statics.
  f.Add("gameState", &GameControl::gameState_, false);
  f.Add("selectedTower", &GameControl::selectedTower_, false);
}

// ---- lifecycle -------------------------------------------------------------

namespace {

// What towers ask of the level, answered by the published controller (and
// its facade, so every gain and spend reaches the interface's handler).
class ControllerTowerHooks final : public TowerLevelHooks {
 public:
  bool IsStarted() const override { return GameControl::gameState == _GameState::Started; }
  bool CalculateDmgBeforeHit() const override { return GameControl::CalculateDmgBeforeHit(); }
  float GetSellTowerRefundRatio() const override { return GameControl::GetSellTowerRefundRatio(); }
  void GainResource(const std::vector<int>& val) override { GameControl::GainResource(val); }
  void SpendResource(const std::vector<int>& cost) override { GameControl::SpendResource(cost); }
  bool HaveSufficientResource(const std::vector<int>& cost) const override {
    return GameControl::HaveSufficientResource(cost);
  }
  void TowerUpgradeComplete(UnitTower& tower) override { GameControl::TowerUpgradeComplete(&tower); }
  void ShowIndicator(UnitTower& tower) override { GameControl::ShowIndicator(&tower); }
  void DragNDropIndicator(UnitTower& tower) override { GameControl::DragNDropIndicator(&tower); }
  void ClearIndicator() override { GameControl::ClearIndicator(); }
};

// Process lifetime, stateless: installed while a controller exists.
ControllerTowerHooks controllerTowerHooks;

}  // namespace

void GameControl::OnDestroyed() { TowerLevelHooks::Uninstall(&controllerTowerHooks); }

// The order matters for the indicators: the controller is published and the templates are replaced
// by copies before ClearIndicator runs, because that static function works through gameControl and
// hides whatever the three references hold by then.
void GameControl::OnCreate() {
  Engine& engine = *object().engine();
  TowerLevelHooks::Install(&controllerTowerHooks);

  ObjectPoolManager::Init();

  // The registry on this object is the level's, even when another object
  // of the scene carries one too.
  if (LayerManager* lm = GetComponent<LayerManager>()) LayerManager::layerManager = lm;
  else LayerManager::Init();

  if (useAudioManager && !engine.FindComponent<AudioManager>(true)) AudioManager::Init();

  gameControl = this;

  // Each reference that is set ends up pointing at this level's own copy instead of the template,
  // so later moves, scaling and colouring act on the copy. An unset one stays null, which the
  // indicator functions accept.
  for (Ref<Object>* indicator : {&rangeIndicatorH, &rangeIndicatorConeH, &rangeIndicatorF}) {
    Object* original = indicator->get();
    if (!original) continue;
    // Where the template stands, parented before its hooks run.
    *indicator = engine.Instantiate(*original, original->transform().position(), original->transform().rotation(),
                                    &transform());
  }
  ClearIndicator();

  // Copied once, at creation: changing the three designer fields later does not reach the overlay
  // bars from here.
  OverlayBarSizes::widthModifier = buildingBarWidthModifier;
  OverlayBarSizes::heightModifier = buildingBarHeightModifier;
  OverlayBarSizes::offset = buildingBarPosOffset;

  // A manager on this object wins over one elsewhere in the scene. With neither, Init is simply
  // not called.
  ResourceManager* rm = GetComponent<ResourceManager>();
  if (!rm) rm = engine.FindComponent<ResourceManager>(true);
  if (rm) rm->Init();

  if (!engine.FindComponent<PerkManager>(true)) PerkManager::InitResourceModifier();

  engine.SetTimeScale(1);
}

// The wave counts, the life and the game state advance only through these handlers, so an event
// added to the level's rules needs its subscription here too.
void GameControl::OnActivate() {
  ListenWhileActive(SpawnManager::onWaveStartSpawnE, &GameControl::OnWaveStartSpawned);
  ListenWhileActive(SpawnManager::onWaveClearedE, &GameControl::OnWaveCleared);
  ListenWhileActive(Unit::onLifeUnitAttackedE, &GameControl::OnDeductUnitLife);
  ListenWhileActive(UnitCreep::onScoreDeductLifeE, &GameControl::OnDeductLife);
  ListenWhileActive(UnitTower::onDestroyE, &GameControl::OnTowerDestroy);
  ListenWhileActive(UnitTower::onDragNDropE, &GameControl::onTowerDragNDropEnd);
}

void GameControl::OnFirstFrame() {
  Engine& engine = *object().engine();

  AudioManager::PlayNewWaveSound();

  // The full count is taken once and stays as it is when units fall, while lifeUnit shrinks.
  // Starting from 0 with three units set, it becomes 3; after one loss GetLifeUnitCount gives 2
  // and GetFullLifeUnitCount still gives 3.
  for (Ref<Unit>& entry : lifeUnit) {
    if (Unit* unit = entry.get()) {
      unit->tieToPlayerLife = true;
      lifeUnitCountFull += 1;
    }
  }

  // Overwrites any value read from content. OnWaveCleared compares its count with this one to find
  // the win.
  totalWaveCount = SpawnManager::GetTotalWaveCount();

  if (Camera* main = engine.MainCamera()) {
    // Clearing the layer's bit keeps the main camera from drawing that layer, whether or not the
    // overlay camera is created.
    main->cullingMask &= ~LayerBit(LayerManager::LayerMiscUIOverlay());
    if (autoCreateOverlayCamera) CreateOverlayCamera();
  }

  engine.SetTimeScale(1);
}

// Adds a second camera that draws only the overlay layer on top of the main view. The main camera
// must exist, which the caller has checked.
void GameControl::CreateOverlayCamera() {
  Engine& engine = *object().engine();
  Camera* main = engine.MainCamera();
  const uint32_t overlay = LayerBit(LayerManager::LayerOverlay());
  // Without this the overlay layer would be drawn by both cameras, once among the scene's geometry
  // and once on top of it.
  main->cullingMask &= ~overlay;

  Object* o = engine.CreateObject("OverlayCamera");
  auto* cam = o->AddComponent<Camera>();
  // The same projection makes overlay objects land on the same pixels as in the main view. It is
  // copied once, so a later change to the main camera's size or field of view has to be made here
  // as well.
  cam->orthographic = main->orthographic;
  cam->orthographicSize = main->orthographicSize;
  cam->fieldOfView = main->fieldOfView;
  // Clearing depth alone keeps the picture the main camera has drawn, yet lets overlay objects
  // show in front of nearer geometry. This needs the later turn that the higher depth value gives.
  cam->clearFlags = ClearFlags::DepthOnly;
  cam->depth = main->depth + 1;
  cam->cullingMask = overlay;
  // As a child with no offset and the same rotation, the camera follows the main one without any
  // work per frame.
  o->transform().SetParent(&main->transform());
  o->transform().SetRotation(main->transform().rotation());
  o->transform().SetLocalPosition(glm::vec3(0));
}

// ---- state -----------------------------------------------------------------

void GameControl::EndLevel(bool win) {
  // The first result stands. The state changes before the event is raised, so listeners already
  // read Ended, and one that causes another call here cannot raise a second game over.
  if (gameState == _GameState::Ended) return;
  gameState = _GameState::Ended;
  onGameOverE.Raise(win);
}

// Waves are counted by event; waveID is not used. Only Idle turns into Started, so a wave that
// starts after the end does not reopen the level.
void GameControl::OnWaveStartSpawned(int waveID) {
  currentWave += 1;
  if (gameState == _GameState::Idle) gameState = _GameState::Started;
}

void GameControl::OnWaveCleared(int waveID) {
  // A wave cleared after a loss (the last creeps die after the life ran
  // out) must not turn the level into a win.
  if (gameState == _GameState::Ended) return;
  // Counts clears and ignores which wave it was, so waves may be cleared in any order. With a
  // total of 3, the third clear wins.
  waveClearedCount += 1;
  if (waveClearedCount == totalWaveCount) EndLevel(true);
}

// After the end, life is final: the life bonus has been counted and the
// carry-over decision (life left) must not change under the game-over
// screen.
void GameControl::OnDeductLife(int lifeCost) {
  if (gameState == _GameState::Ended) return;
  // Held at 0 so that the test below catches an overshoot: life 2 less a cost of 5 gives 0, not
  // -3. Listeners of onLifeE hear of the zero before the game over is raised.
  playerLife = std::max(0, playerLife - lifeCost);
  onLifeE.Raise();
  if (playerLife == 0) EndLevel(false);
}

// A unit that still has HP stays listed and only the change is announced. One at 0 or below leaves
// the list, and the level is lost when the list is empty, whatever playerLife says.
void GameControl::OnDeductUnitLife(Unit& unit) {
  if (gameState == _GameState::Ended) return;
  if (unit.HPAttribute.HP <= 0) {
    auto it = std::find_if(lifeUnit.begin(), lifeUnit.end(), [&](const Ref<Unit>& u) { return u.get() == &unit; });
    if (it != lifeUnit.end()) lifeUnit.erase(it);
  }
  onLifeE.Raise();
  if (lifeUnit.empty()) EndLevel(false);
}

// ---- level facade ----------------------------------------------------------

void GameControl::DisplayMessage(const std::string& msg) { onGameMessageE.Raise(msg); }

bool GameControl::CalculateDmgBeforeHit() { return gameControl && gameControl->calculateDmgBeforeHit; }

// Without a controller the ratio is one half.
float GameControl::GetSellTowerRefundRatio() { return gameControl ? gameControl->sellTowerRefundRatio : 0.5f; }

void GameControl::LoadNextScene() {
  if (gameControl && !gameControl->nextScene.empty()) Load(gameControl->nextScene);
}

void GameControl::LoadMainMenu() {
  if (gameControl && !gameControl->mainMenu.empty()) Load(gameControl->mainMenu);
}

// The resource manager is told only when an ended level is left with player life remaining;
// leaving in mid-level or at zero life skips it. The notice goes out before the scene load is
// requested.
void GameControl::Load(const std::string& levelName) {
  if (gameState == _GameState::Ended && GetPlayerLife() > 0) ResourceManager::NewSceneNotification();
  if (Engine* engine = Engine::CurrentOrNull()) engine->LoadScene(levelName);
}

int GameControl::GetPlayerLife() { return gameControl ? gameControl->playerLife : 0; }
int GameControl::GetPlayerLifeCap() { return gameControl ? gameControl->playerLifeCap : 0; }

// Returns the controller's own list, not a copy. OnDeductUnitLife erases from it, so a caller must
// not hold an iterator across anything that can damage a life unit.
std::vector<Ref<Unit>>& GameControl::GetLifeUnit() {
  if (gameControl) return gameControl->lifeUnit;
  // Process lifetime; emptied on every use, so nothing written into it lasts.
  static std::vector<Ref<Unit>> none;
  none.clear();
  return none;
}

int GameControl::GetLifeUnitCount() { return static_cast<int>(GetLifeUnit().size()); }
int GameControl::GetFullLifeUnitCount() { return gameControl ? gameControl->lifeUnitCountFull : 0; }

// Sums the units still listed. Of two units with 100 full HP each, one fallen leaves 100, not 200.
float GameControl::GetLifeUnitHPFull() {
  float sum = 0;
  for (const Ref<Unit>& u : GetLifeUnit())
    if (const Unit* unit = u.get()) sum += unit->HPAttribute.fullHP;
  return sum;
}

float GameControl::GetLifeUnitHP() {
  float sum = 0;
  for (const Ref<Unit>& u : GetLifeUnit())
    if (const Unit* unit = u.get()) sum += unit->HPAttribute.HP;
  return sum;
}

// A cap of 0 or less means no limit. Life 18 plus 5 gives 20 under a cap of 20, and 23 without
// one.
void GameControl::OnGainLife(int val) {
  GameControl* gc = gameControl.get();
  if (!gc) return;
  if (gc->playerLifeCap > 0) gc->playerLife = std::min(gc->playerLife + val, gc->playerLifeCap);
  else gc->playerLife += val;
  onLifeE.Raise();
}

void GameControl::OnIncreaseLifeCap(int val) {
  GameControl* gc = gameControl.get();
  if (!gc) return;
  // An absent cap must stay absent: adding 5 to a cap of 0 would turn unlimited life into a limit
  // of 5. With a cap, both values rise together, so 18 of 20 becomes 23 of 25.
  if (gc->playerLifeCap > 0) gc->playerLifeCap += val;
  gc->playerLife += val;
  onLifeE.Raise();
}

// ---- selection and range indicators ----------------------------------------

namespace {

// Switches the renderer and leaves the object active, so a hidden indicator can still be moved.
// One renderer is looked up, so an indicator should carry a single mesh renderer.
void SetShown(Object* indicator, bool shown) {
  if (!indicator) return;
  if (MeshRenderer* r = indicator->GetComponentInChildren<MeshRenderer>(true)) r->SetEnabled(shown);
}

// Only the ground axes are scaled; the height stays 1. The scale is local to the controller's
// object, so the width is right as long as that object is itself unscaled.
void Place(Object* indicator, glm::vec3 position, float scale) {
  if (!indicator) return;
  indicator->transform().SetPosition(position);
  indicator->transform().SetLocalScale(glm::vec3(scale, 1, scale));
}

}  // namespace

// Casts a ray from the screen position against the tower layer alone, so other layers do not block
// a pick. A miss returns null and leaves the earlier selection and its indicator in place;
// dropping them is ClearSelection's work.
UnitTower* GameControl::Select(glm::vec3 pointer) {
  Engine* engine = Engine::CurrentOrNull();
  Camera* cam = engine ? engine->MainCamera() : nullptr;
  if (!cam) return nullptr;
  RaycastHit hit;
  if (!Physics::RaycastFromScreen(*cam, glm::vec2(pointer), kInfinity, LayerBit(LayerManager::LayerTower()), hit))
    return nullptr;
  UnitTower* tower = hit.GetComponent<UnitTower>();
  if (!tower) return nullptr;
  selectedTower = tower;
  ShowIndicator(tower);
  return tower;
}

void GameControl::ShowIndicator(UnitTower* tower) {
  GameControl* gc = gameControl.get();
  if (!gc || !tower || !gc->showIndicator) return;
  gc->ShowFor(*tower);
}

// The support type is tested first, so a support tower gets rangeIndicatorF whatever its targeting
// area is.
Object* GameControl::IndicatorFor(const UnitTower& tower) const {
  if (tower.type == UnitTower::_TowerType::SupportTower) return rangeIndicatorF.get();
  if (tower.targetingArea != UnitTower::_TargetingArea::AllAround) return rangeIndicatorConeH.get();
  return rangeIndicatorH.get();
}

// Hides the other indicators before showing the chosen one, so two are not visible together; if
// the chosen one is unset, nothing is shown. A range of 15 gives a scale of 3, a ring 30 units
// wide.
void GameControl::ShowFor(UnitTower& tower) {
  using Type = UnitTower::_TowerType;
  if (tower.type == Type::ResourceTower || tower.type == Type::Block) return;
  Object* shown = IndicatorFor(tower);
  for (Object* indicator : {rangeIndicatorH.get(), rangeIndicatorConeH.get(), rangeIndicatorF.get()})
    if (indicator != shown) SetShown(indicator, false);
  if (!shown) return;
  // The indicator meshes are 10 units across: this scale makes them 2 x range wide.
  Place(shown, tower.transform().position(), 2 * tower.GetRange() / 10);
  // The tower's angle runs against the turn about the y axis and starts a quarter turn away from
  // it: direction 0 gives 270 degrees, and direction 90 gives 180.
  if (shown == rangeIndicatorConeH.get())
    shown->transform().SetEulerAngles(glm::vec3(0, 360 - tower.targetingDirection - 90, 0));
  // The palette is read each time a ring is shown, so an options change
  // shows from the next selection on.
  if (MeshRenderer* r = shown->GetComponentInChildren<MeshRenderer>(true)) r->color = InterfaceSettings::RangeRingColor();
  SetShown(shown, true);
}

void GameControl::HideAll() {
  SetShown(rangeIndicatorH.get(), false);
  SetShown(rangeIndicatorConeH.get(), false);
  SetShown(rangeIndicatorF.get(), false);
}

// Block towers are let through although ShowFor draws nothing for them: the routine then hides an
// indicator left over from an earlier selection.
void GameControl::DragNDropIndicator(UnitTower* tower) {
  GameControl* gc = gameControl.get();
  if (!gc || !tower || tower->type == UnitTower::_TowerType::ResourceTower) return;
  ShowIndicator(tower);
  // One drag at a time: a new one takes the indicator over.
  gc->StopRoutine("DragNDropRoutine");
  gc->StartRoutine(gc->DragNDropRoutine(tower), "DragNDropRoutine");
}

// Holds the tower as a Ref because the routine is suspended between frames and the tower may be
// destroyed meanwhile; the Ref then reads null.
Routine GameControl::DragNDropRoutine(Ref<UnitTower> tower) {
  if (tower && tower->type == UnitTower::_TowerType::Block) {
    HideAll();
    co_return;
  }
  dragNDrop = true;
  while (dragNDrop) {
    UnitTower* t = tower.get();
    if (!t) break;  // the dragged tower was removed under the pointer
    // Only the position follows the pointer from frame to frame; the width and rotation stay as
    // ShowFor set them when the drag began.
    if (Object* indicator = IndicatorFor(*t)) indicator->transform().SetPosition(t->transform().position());
    co_await NextFrame();
  }
  HideAll();
}

// Only lowers the flag. The routine sees it when it next resumes and hides the indicator then.
void GameControl::onTowerDragNDropEnd(std::string msg) { dragNDrop = false; }

void GameControl::ClearIndicator() {
  if (GameControl* gc = gameControl.get()) gc->HideAll();
}

// Drops the selection as well, whereas ClearIndicator alone hides the ring and keeps the tower
// selected.
void GameControl::ClearSelection() {
  selectedTower = nullptr;
  ClearIndicator();
}

// The ring was scaled to the range at selection time, so it is drawn again in case the upgrade
// changed that range. Upgrades of other towers leave it alone.
void GameControl::TowerUpgradeComplete(UnitTower* tower) {
  if (tower && selectedTower == tower) ShowIndicator(tower);
}

// Clears when nothing is selected, when the selected tower is the one going, or when it has become
// inactive. Losing another tower keeps a live selection and its ring.
void GameControl::OnTowerDestroy(UnitTower& tower) {
  UnitTower* selected = selectedTower.get();
  if (!selected || selected == &tower || !selected->object().activeInHierarchy()) ClearSelection();
}

// An unbounded sphere finds the colliders on both creep layers. UnitCreep must sit on the
// collider's own object to be listed, and an object with two such colliders appears twice. The
// pointers are plain, so use them at once and do not keep them across frames.
std::vector<UnitCreep*> GameControl::GetAllCreep() {
  const uint32_t mask = LayerBit(LayerManager::LayerCreep()) | LayerBit(LayerManager::LayerCreepF());
  std::vector<UnitCreep*> out;
  for (Collider* c : Physics::OverlapSphere(glm::vec3(0), kInfinity, mask))
    if (UnitCreep* creep = c->object().GetComponent<UnitCreep>()) out.push_back(creep);
  return out;
}

// ---- resource facade -------------------------------------------------------

int GameControl::GetResourceCount() { return ResourceManager::GetResourceCount(); }

// As in the other gain and spend functions, the event follows the change, so listeners read the
// new amounts. Calling ResourceManager directly skips this raise.
void GameControl::GainResource(int val) {
  ResourceManager::GainResource(val);
  onResourceE.Raise();
}

void GameControl::GainResource(int id, int val) {
  ResourceManager::GainResource(id, val);
  onResourceE.Raise();
}

void GameControl::GainResource(const std::vector<int>& val) {
  ResourceManager::GainResource(val);
  onResourceE.Raise();
}

// Does not ask whether the cost can be met; a caller that cares calls HaveSufficientResource
// first.
void GameControl::SpendResource(const std::vector<int>& val) {
  ResourceManager::SpendResource(val);
  onResourceE.Raise();
}

int GameControl::GetResourceVal() { return ResourceManager::GetResourceVal(0); }
int GameControl::GetResourceVal(int id) { return ResourceManager::GetResourceVal(id); }

// Returns a copy of the amounts in list order, so values of 100 and 40 give {100, 40}. Writing to
// it changes no resource.
std::vector<int> GameControl::GetAllResourceVal() {
  std::vector<int> out;
  for (const Resource& r : ResourceManager::GetResourceList()) out.push_back(r.value);
  return out;
}

bool GameControl::HaveSufficientResource(const std::vector<int>& cost) {
  return ResourceManager::HaveSufficientResource(cost);
}

// Writing through this reference raises no onResourceE; use GainResource or SpendResource when
// listeners must hear of the change.
std::vector<Resource>& GameControl::GetResourceList() { return ResourceManager::GetResourceList(); }

}  // namespace rd
