/*
 * Loads the ability catalogue, regenerates energy, counts cooldowns down and carries an ability
 * from selection to its effects. The static entry points reach the instance through
 * `abilityManager` and answer with an empty result or -1 when there is none. The usual path is
 * SelectAbility, then CheckTriggerPoint or ShowIndicator to store a target, then ActivateAbility,
 * which pays, starts one routine per effect and clears the selection. Selection and activation
 * take an index into activeAbilityList, which in turn holds indexes into allAbilityList. Perks
 * change the shared statics or the records themselves.
 */
#include "abilities/ability_manager.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "abilities/ability_list_prefab.h"
#include "level/services/audio_manager.h"
#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/content/asset_fields.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "units/buff_stat.h"
#include "units/tower_level_hooks.h"
#include "units/unit.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace rd {

RD_REGISTER_COMPONENT(AbilityManager)

RD_LEVEL_STATIC(float, AbilityManager::energyCostModifier, 1);
RD_LEVEL_STATIC(float, AbilityManager::energyRateModifier, 1);
RD_LEVEL_STATIC(float, AbilityManager::energyCapModifier, 1);
RD_LEVEL_STATIC(float, AbilityManager::energyCostValue, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyRateValue, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyCapValue, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyGainWaveClearedChance, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyGainCreepKilledChance, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyGainWaveClearedMod, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyGainWaveClearedVal, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyGainCreepKilledMod, 0);
RD_LEVEL_STATIC(float, AbilityManager::energyGainCreepKilledVal, 0);
RD_LEVEL_STATIC(Resource, AbilityManager::energyInfo);
RD_LEVEL_STATIC(int, AbilityManager::activeAbilityCount, 0);
RD_LEVEL_STATIC(glm::vec3, AbilityManager::currentTriggerPos, AbilityManager::kNoTrigger);
RD_LEVEL_STATIC(bool, AbilityManager::checkedTrigger, false);
RD_LEVEL_STATIC(int, AbilityManager::selectedAbilityID, -1);
RD_LEVEL_STATIC(Ref<AbilityManager>, AbilityManager::abilityManager);
RD_STATIC_EVENT(Event<float>, AbilityManager::onUpdateEnergyE);
RD_STATIC_EVENT(Event<>, AbilityManager::onAbilityActivateE);
RD_STATIC_EVENT(Event<>, AbilityManager::onAbilityReadyE);

namespace {

// Visits the parent's components before its children's, depth first. The callable goes down as an
// lvalue, so the whole walk shares one `f` and whatever state it captures.
template <typename T, typename F>
void ForEachInTree(Object& root, F&& f) {
  for (T* c : root.GetComponents<T>()) f(*c);
  for (Transform* child : root.transform().children()) ForEachInTree<T>(child->object(), f);
}

}  // namespace

void AbilityManager::Describe(Fields<AbilityManager>& f) {
  f.Add("allAbilityList", &AbilityManager::allAbilityList);
  f.Add("energyMax", &AbilityManager::energyMax);
  f.Add("energy", &AbilityManager::energy);
  f.Add("energyRate", &AbilityManager::energyRate);
  f.Add("indicator", &AbilityManager::indicator);
  f.Add("activeAbilityList", &AbilityManager::activeAbilityList);
  f.Add("energyDefault", &AbilityManager::energyDefault);
  f.Add("currentIndicator", &AbilityManager::currentIndicator);
}

// ---- life --------------------------------------------------------------------

void AbilityManager::OnCreate() {
  // Published before the rest of the setup, since the static functions find the manager through
  // this reference.
  abilityManager = this;
  // A restarted level begins from the declared figures, whatever the last
  // attempt's perks wrote; this level's perks write them again after this.
  energyCostModifier = energyRateModifier = energyCapModifier = 1;
  energyCostValue = energyRateValue = energyCapValue = 0;
  energyGainWaveClearedChance = energyGainCreepKilledChance = 0;
  energyGainWaveClearedMod = energyGainWaveClearedVal = 0;
  energyGainCreepKilledMod = energyGainCreepKilledVal = 0;
  // Must be zero before LoadCatalogue below, which adds one for each ability it puts in
  // activeAbilityList.
  activeAbilityCount = 0;
  currentTriggerPos = kNoTrigger;
  checkedTrigger = false;
  selectedAbilityID = -1;

  // Keeps the level's own cap before a perk can raise it. UpdateEnergyCap and IncreaseEnergyCap
  // both calculate from this figure.
  energyDefault = energyMax;
  LoadCatalogue();
}

void AbilityManager::OnActivate() {
  ListenWhileActive(SpawnManager::onWaveClearedE, &AbilityManager::OnWaveCleared);
  ListenWhileActive(Unit::onDeadE, &AbilityManager::OnUnitDead);
  // The manager listens to its own three events, so the code that raises them needs no call to the
  // audio manager.
  ListenWhileActive(onUpdateEnergyE, &AbilityManager::ForwardEnergyUpdated);
  ListenWhileActive(onAbilityActivateE, &AbilityManager::ForwardAbilityActivate);
  ListenWhileActive(onAbilityReadyE, &AbilityManager::ForwardAbilityReady);
}

// The reference is cleared only while it still names this manager or already tests empty. If a
// newer manager has published itself in OnCreate, the late destruction of the old one leaves that
// reference alone.
void AbilityManager::OnDestroyed() {
  if (abilityManager.get() == this || !abilityManager) abilityManager = nullptr;
}

// Replaces the level's settings in allAbilityList with the catalogue's records, using the settings
// only to decide which abilities are offered. An ability without a setting is offered. For
// example, with catalogue IDs 10, 11 and 12 and one setting that turns 11 off, activeAbilityList
// becomes {0, 2} and activeAbilityCount 2.
void AbilityManager::LoadCatalogue() {
  Engine& engine = *object().engine();
  std::string why;
  Object* tmpl = engine.resources().LoadTemplate(AbilityListPrefab::kResourcePath, &why);
  AbilityListPrefab* prefab = nullptr;
  if (tmpl && tmpl->GetComponent<AbilityListPrefab>()) {
    Object* list = engine.Instantiate(*tmpl, transform().position(), glm::quat(1, 0, 0, 0), &transform());
    prefab = list->GetComponent<AbilityListPrefab>();
  }
  // The settings are taken out first because the same member is about to receive the catalogue.
  const std::vector<Ability> settings = std::move(allAbilityList);
  allAbilityList.clear();
  activeAbilityList.clear();
  if (!prefab) {
    Log::Write(std::string("AbilityManager: no ability list at ") + AbilityListPrefab::kResourcePath +
               (why.empty() ? ": expected an AbilityListPrefab on the template, found none" : ": " + why));
    // Both lists are empty here, so Active finds nothing and SelectAbility and ActivateAbility
    // return -1 for whatever index they get.
    return;
  }

  // This assignment copies the records. Perks, cooldowns and use counts then change the manager's
  // list, not the one in the instantiated prefab.
  allAbilityList = prefab->abilityList;
  for (size_t i = 0; i < allAbilityList.size(); ++i) {
    Ability& a = allAbilityList[i];
    a.cooldown = 0;
    // Content may list fewer or more numbers than the type takes.
    for (AbilityEffect& e : a.effects) e.SetType(e.type);
    bool matched = false;
    for (const Ability& s : settings) {
      if (s.ID != a.ID) continue;
      matched = true;
      a.enableInlvl = s.enableInlvl;
      if (s.enableInlvl) {
        ++activeAbilityCount;
        // Stores the position in the catalogue, not the ability's ID. Inserting into or reordering
        // allAbilityList after this point would make these indexes name other records.
        activeAbilityList.push_back(static_cast<int>(i));
      }
    }
    if (!matched) {
      ++activeAbilityCount;
      activeAbilityList.push_back(static_cast<int>(i));
    }
  }
  energyInfo = prefab->resource;
}

// Turns the indicator references from possible templates into scene objects that are inactive, on
// the overlay layer and stripped of colliders. ActivateIndicator relies on this, as it merely
// switches them on and off.
void AbilityManager::OnFirstFrame() {
  Engine& engine = *object().engine();
  const int overlay = LayerManager::LayerOverlay();

  Object* fallback = indicator.get();
  if (!fallback) {
    std::string why;
    fallback = engine.resources().LoadTemplate(kIndicatorPath, &why);
    if (!fallback) Log::Write("warning, no default indicator has been assigned for AbilityManager");
  }
  // May end up null. An ability without its own indicator can still be selected then, but nothing
  // is shown for it.
  indicator = fallback ? MakeIndicator(*fallback) : nullptr;
  if (Object* o = indicator.get()) {
    o->SetActive(false);
    o->SetLayerRecursive(overlay);
  }

  for (Ability& a : allAbilityList) {
    if (Object* own = a.indicator.get()) {
      Object* o = MakeIndicator(*own);
      o->SetActive(false);
      o->SetLayerRecursive(overlay);
      // An ability's own indicator is scaled once, here, from the radius it has at the first
      // frame. The default indicator is shared, so ActivateIndicator scales it at selection
      // instead.
      if (a.autoScaleIndicator) o->transform().SetLocalScale(IndicatorScale(a.aoeRange));
      // The record now refers to the instance, so later calls toggle the object in the scene and
      // not the template.
      a.indicator = o;
    }
    if (const Object* effect = a.visualEffect.get()) ObjectPoolManager::New(effect, 1);
  }
}

Object* AbilityManager::MakeIndicator(Object& source) {
  // A scene object named as the indicator is used as it stands; a template
  // is copied under the manager, so it dies with the level.
  Object* o = &source;
  if (source.IsTemplate()) {
    o = object().engine()->Instantiate(source, kNoTrigger, glm::quat(1, 0, 0, 0), &transform());
  }
  // The colliders are collected before they are destroyed, so the walk through the tree never runs
  // over a component list that is changing.
  std::vector<Collider*> colliders;
  ForEachInTree<Collider>(*o, [&](Collider& c) { colliders.push_back(&c); });
  for (Collider* c : colliders) {
    // Out of every query at once; the component itself goes at the end of the step.
    c->SetEnabled(false);
    c->object().DestroyComponent(c);
  }
  return o;
}

glm::vec3 AbilityManager::IndicatorScale(float aoeRange) {
  // Indicator shapes are 10 units across at scale 1.
  const float s = 2 * aoeRange / 10;
  return glm::vec3(s, 1, s);
}

void AbilityManager::OnFrame() {
  const float dt = Time::deltaTime();
  // At the cap nothing is added and no event is raised. Below it, the rate is scaled first and the
  // flat bonus added after: a rate of 2 with modifier 1.5 and value 1 gives 4 per second. The
  // lower clamp matters when perks make the total negative.
  if (energy < energyMax) {
    energy += (energyRate * energyRateModifier + energyRateValue) * dt;
    energy = std::clamp(energy, 0.0f, energyMax);
    onUpdateEnergyE.Raise(energy);
  }
  // Only offered abilities cool down, so a record that UpgradeAbility swaps out keeps the time it
  // had left. The loop goes by index and rereads the size, so it stays valid if a listener to
  // onAbilityReadyE appends to the list.
  for (size_t i = 0; i < activeAbilityList.size(); ++i) {
    const int index = activeAbilityList[i];
    // A perk may list an ability twice; its cooldown still runs at one second a second.
    if (std::find(activeAbilityList.begin(), activeAbilityList.begin() + static_cast<std::ptrdiff_t>(i), index) !=
        activeAbilityList.begin() + static_cast<std::ptrdiff_t>(i))
      continue;
    Ability* a = At(index);
    // Skipping records already at 0 is what limits onAbilityReadyE to the one step in which the
    // cooldown runs out.
    if (!a || a->cooldown <= 0) continue;
    a->cooldown = std::max(0.0f, a->cooldown - dt);
    if (a->cooldown <= 0) onAbilityReadyE.Raise();
  }
}

// ---- energy gains ------------------------------------------------------------

namespace {

// One draw from the level stream in [0, 1): a chance of 1 always passes and
// a chance of 0 never does.
float HalfOpenDraw() { return static_cast<float>(Random::Stream().NextU32() >> 8) * (1.0f / 16777216.0f); }

}  // namespace

void AbilityManager::Gain(float chance, float mod, float val) {
  // The draw is made even when the chance is 0, so each event advances the level's random stream
  // by one whatever the perks are. Moving the test ahead of the draw would change the later
  // results of that stream.
  if (HalfOpenDraw() >= chance) return;
  // The fraction is taken of the cap, not of the current energy. With energy 50, cap 100, mod 0.25
  // and val 5, the result is 80.
  energy = std::clamp(energy + energyMax * mod + val, 0.0f, energyMax);
}

void AbilityManager::OnWaveCleared(int) {
  Gain(energyGainWaveClearedChance, energyGainWaveClearedMod, energyGainWaveClearedVal);
}

void AbilityManager::OnUnitDead(int) {
  Gain(energyGainCreepKilledChance, energyGainCreepKilledMod, energyGainCreepKilledVal);
}

// ---- audio -----------------------------------------------------------------------

void AbilityManager::ForwardEnergyUpdated(float val) {
  // The cap is read when the event arrives, so the audio manager gets the energy together with the
  // maximum in force at that moment.
  if (AudioManager* audio = AudioManager::audioManager) audio->OnEnergyUpdated(val, GetMaximumEnergy());
}
void AbilityManager::ForwardAbilityActivate() {
  if (AudioManager* audio = AudioManager::audioManager) audio->OnAbilityActivate();
}
void AbilityManager::ForwardAbilityReady() {
  if (AudioManager* audio = AudioManager::audioManager) audio->OnAbilityReady();
}

// ---- selection and targets -------------------------------------------------------

Ability* AbilityManager::At(int catalogueIndex) {
  // The negative test has to come first, because a negative index cast to size_t would become a
  // huge number.
  if (catalogueIndex < 0 || static_cast<size_t>(catalogueIndex) >= allAbilityList.size()) return nullptr;
  // The pointer leads into the vector's storage, so it must not be kept across anything that
  // resizes allAbilityList.
  return &allAbilityList[static_cast<size_t>(catalogueIndex)];
}

// Here `ID` is a position in activeAbilityList, unlike in AddAbility, UpgradeAbility and
// GetMatchingAbility, where it is the record's own ID. The lookup takes two steps: with
// activeAbilityList {0, 2}, an argument of 1 gives the catalogue record at index 2.
Ability* AbilityManager::Active(int ID) {
  if (ID < 0 || static_cast<size_t>(ID) >= activeAbilityList.size()) return nullptr;
  return At(activeAbilityList[static_cast<size_t>(ID)]);
}

int AbilityManager::SelectAbility(int ID) {
  AbilityManager* m = abilityManager.get();
  Ability* a = m ? m->Active(ID) : nullptr;
  if (!a) return -1;
  // Tested before readiness, so a selected ability can be dropped even if it has since become too
  // expensive or started cooling down.
  if (ID == selectedAbilityID) {
    UnselectAbility();
    return 100;
  }
  const int status = a->IsReady(m->energy);
  if (status != 0) return status;
  selectedAbilityID = ID;
  // Must follow the assignment above, since ActivateIndicator reads selectedAbilityID to find its
  // ability.
  m->ActivateIndicator();
  return 0;
}

void AbilityManager::UnselectAbility() {
  // currentIndicator stays set after this. ShowIndicator does nothing with it because it is
  // inactive.
  selectedAbilityID = -1;
  if (AbilityManager* m = abilityManager.get())
    if (Object* o = m->currentIndicator.get()) o->SetActive(false);
}

int AbilityManager::GetSelectedAbilityID() { return selectedAbilityID; }

void AbilityManager::ActivateIndicator() {
  // The previous indicator is hidden before the new one is looked up, so two are not left on
  // screen when the selection moves from one ability to another.
  if (Object* o = currentIndicator.get()) o->SetActive(false);
  currentIndicator = nullptr;
  const Ability* a = Active(selectedAbilityID);
  if (!a) return;
  Object* shown = a->indicator.get();
  if (!shown) {
    shown = indicator.get();
    // Abilities without their own indicator share this object, so its size has to be set again for
    // the one now selected.
    if (shown && a->autoScaleIndicator) shown->transform().SetLocalScale(IndicatorScale(a->aoeRange));
  }
  if (!shown) return;
  currentIndicator = shown;
  shown->SetActive(true);
}

bool AbilityManager::CheckTriggerPoint(glm::vec2 pointer) {
  AbilityManager* m = abilityManager.get();
  // Without a manager the current engine is used, so a trigger point can still be taken if that
  // engine has a main camera.
  Engine* engine = m ? m->object().engine() : Engine::CurrentOrNull();
  const Camera* camera = engine ? engine->MainCamera() : nullptr;
  const uint32_t mask = (1u << LayerManager::LayerPlatform()) | (1u << LayerManager::LayerTerrain());
  RaycastHit hit;
  if (!camera || !Physics::RaycastFromScreen(*camera, pointer, kInfinity, mask, hit)) {
    currentTriggerPos = kNoTrigger;
    return false;
  }
  // ActivateAbility requires this flag and clears it, so one successful ray pays for one attempt.
  checkedTrigger = true;
  currentTriggerPos = hit.point;
  return true;
}

glm::vec3 AbilityManager::GetTriggerPos() { return currentTriggerPos; }

void AbilityManager::ShowIndicator(glm::vec2 pointer) {
  AbilityManager* m = abilityManager.get();
  Object* o = m ? m->currentIndicator.get() : nullptr;
  // Leaves before casting a ray when no indicator is shown, so the stored trigger point is
  // untouched.
  if (!o || !o->activeSelf()) return;
  // The result can be ignored: a miss sets currentTriggerPos to kNoTrigger, and the next line then
  // moves the indicator out of sight. A hit also sets checkedTrigger, so following the pointer
  // prepares the activation.
  CheckTriggerPoint(pointer);
  o->transform().SetPosition(currentTriggerPos);
}

// ---- activation ----------------------------------------------------------------

int AbilityManager::ActivateAbility(int ID) {
  AbilityManager* m = abilityManager.get();
  if (!m || !m->Active(ID)) return -1;
  return ActivateAbility(ID, currentTriggerPos);
}

// With nothing selected the index is -1, which Active rejects, so the call returns -1.
int AbilityManager::ActivateAbility(glm::vec3 pos) { return ActivateAbility(selectedAbilityID, pos); }

int AbilityManager::ActivateAbility(int ID, glm::vec3 pos) {
  AbilityManager* m = abilityManager.get();
  Ability* a = m ? m->Active(ID) : nullptr;
  if (!a) return -1;
  if (!checkedTrigger) {
    Log::Write("Check for a trigger position before you activate ability");
    return -1;
  }
  // Cleared before the readiness test, so an attempt refused by IsReady also uses up the trigger
  // point, and the next one needs a new CheckTriggerPoint.
  checkedTrigger = false;

  // Tested again although SelectAbility has done so, because energy, resources and the cooldown
  // can change in between, and an ability can be activated without being selected.
  const int status = a->IsReady(m->energy);
  if (status != 0) return status;

  if (a->energy > 0) {
    // Perks may push the price below nothing; a spend never refunds, and
    // energy stays within the cap.
    const float spent = std::max(0.0f, a->energy * energyCostModifier - energyCostValue);
    // IsReady compared energy with the raw cost, whereas the modified price is paid here. With
    // energy 100, cost 40, modifier 0.5 and value 5, 15 is spent and 85 remains.
    m->energy = std::clamp(m->energy - spent, 0.0f, m->energyMax);
    onUpdateEnergyE.Raise(m->energy);
  }
  if (!a->costs.empty()) TowerLevelHooks::Current().SpendResource(a->costs);
  // If cdDuration is 0 the cooldown stays at 0, and OnFrame raises no ready event for this use.
  a->cooldown = a->cdDuration;
  a->usedCount += 1;

  // The visual effect appears at once. Only the effect routines wait for launchDelay.
  if (const Object* effect = a->visualEffect.get()) ObjectPoolManager::Spawn(effect, pos, glm::quat(1, 0, 0, 0));
  // Copies: a perk may change the record while the routines wait.
  const std::vector<AbilityEffect> effects = a->effects;
  const float range = a->aoeRange;
  const float delay = a->launchDelay;
  // Each effect has its own routine, so a long burn does not hold back the others.
  for (const AbilityEffect& e : effects) m->StartRoutine(m->EffectRoutine(e, pos, range, delay), "AbilityEffect");

  // Clears whatever is selected, even when `ID` named another ability. It runs before the event,
  // so listeners already see no selection.
  UnselectAbility();
  onAbilityActivateE.Raise();
  return 0;
}

// ---- effects ---------------------------------------------------------------------

namespace {

// The units of type T whose colliders on `mask` touch the circle, each
// once, in the physics' fixed order. Held by Ref: an effect on one target
// may kill and so unspawn it, or spawn others, before the next is reached.
template <typename T>
std::vector<Ref<T>> UnitsIn(glm::vec3 pos, float range, uint32_t mask) {
  std::vector<Ref<T>> out;
  // No radius means no area: a sphere of 0 or less must not reach anything.
  if (!(range > 0)) return out;
  for (Collider* c : Physics::OverlapSphere(pos, range, mask)) {
    T* u = c->object().GetComponent<T>();
    // The unit component must sit on the same object as the collider. Dead units are left out when
    // the list is built, and callers test each Ref again because a unit may go while the list is
    // being worked through.
    if (!u || u->IsDead()) continue;
    // A unit with several colliders in the sphere comes up once for each, and without this test it
    // would be hit that many times.
    if (std::find_if(out.begin(), out.end(), [u](const Ref<T>& r) { return r.get() == u; }) != out.end()) continue;
    out.emplace_back(u);
  }
  return out;
}

std::vector<Ref<UnitCreep>> CreepsIn(glm::vec3 pos, float range) {
  return UnitsIn<UnitCreep>(pos, range, (1u << LayerManager::LayerCreep()) | (1u << LayerManager::LayerCreepF()));
}

std::vector<Ref<UnitTower>> TowersIn(glm::vec3 pos, float range) {
  return UnitsIn<UnitTower>(pos, range, 1u << LayerManager::LayerTower());
}

}  // namespace

// The effect is taken by value because a coroutine keeps its parameters in its own frame. A
// reference to the caller's copy would dangle after the first wait, since ActivateAbility has
// returned by then.
Routine AbilityManager::EffectRoutine(AbilityEffect effect, glm::vec3 pos, float range, float delay) {
  // A wait of 0 would still cost a step; an ability without a delay strikes
  // in the step it is used.
  if (delay > 0) co_await WaitSeconds(delay);
  const AbilityEffect& e = effect;
  switch (e.type) {
    case _AbilityEffects::AOEDamage:
      for (const Ref<UnitCreep>& r : CreepsIn(pos, range)) {
        UnitCreep* c = r.get();
        if (!c) continue;
        // The modifier type selects the damage call: percentage passes the value to
        // ApplyDamagePercentage, anything else counts as plain damage.
        if (e.modType == _ModifierType::percentage) c->ApplyDamagePercentage(e.Value(0));
        else c->ApplyDamage(e.Value(0), 0);
      }
      break;
    case _AbilityEffects::AOESlow: {
      Slow slow;
      slow.duration = e.Value(0);
      slow.slowFactor = e.Value(1);
      for (const Ref<UnitCreep>& r : CreepsIn(pos, range))
        if (UnitCreep* c = r.get()) c->ApplySlow(slow);
      break;
    }
    case _AbilityEffects::AOEStun:
      for (const Ref<UnitCreep>& r : CreepsIn(pos, range))
        if (UnitCreep* c = r.get()) c->ApplyStun(e.Value(0));
      break;
    case _AbilityEffects::AOEDotUnit: {
      Dot dot;
      dot.duration = e.Value(0);
      dot.interval = e.Value(1);
      dot.modifier1 = e.Value(2);
      for (const Ref<UnitCreep>& r : CreepsIn(pos, range))
        if (UnitCreep* c = r.get()) c->ApplyDot(dot, 0);
      break;
    }
    case _AbilityEffects::AOEDotArea: {
      // The first tick lands at once and none lands at the very end: duration 3 with interval 1
      // gives ticks at 0, 1 and 2 seconds. A duration of 0 gives none.
      const double duration = e.Value(0);
      const double interval = e.Value(1);
      // Tick k lands k intervals after the delay; counted, not summed, so a
      // fraction like 0.1 never drifts into an extra or a missing tick.
      for (int k = 0; k * interval < duration; ++k) {
        // The circle is searched again at each tick, so creeps that walk in later are burnt and
        // those that have left are spared.
        for (const Ref<UnitCreep>& r : CreepsIn(pos, range))
          if (UnitCreep* c = r.get()) c->ApplyDamage(e.Value(2), 0);
        // Without a positive interval the ground burns once.
        if (!(interval > 0)) break;
        co_await WaitSeconds(interval);
      }
      break;
    }
    case _AbilityEffects::AOEArmorReduction:
      for (const Ref<UnitCreep>& r : CreepsIn(pos, range))
        if (UnitCreep* c = r.get()) c->AbilityArmorReduc(e.Value(0), e.modType, e.Value(1));
      break;
    case _AbilityEffects::AOEBoost: {
      BuffStat buff;
      // The list starts with the duration, which is passed to the tower separately, so the buff's
      // own figures begin at index 1.
      buff.damageBuff = e.Value(1);
      buff.cooldownBuff = e.Value(2);
      buff.rangeBuff = e.Value(3);
      buff.regenHP = e.Value(4);
      for (const Ref<UnitTower>& r : TowersIn(pos, range)) {
        UnitTower* t = r.get();
        if (!t) continue;
        if (e.modType == _ModifierType::percentage) t->AbilityBuffMod(buff, e.Value(0));
        else t->AbilityBuffVal(buff, e.Value(0));
      }
      break;
    }
    case _AbilityEffects::AOERepair:
      for (const Ref<UnitTower>& r : TowersIn(pos, range))
        if (UnitTower* t = r.get()) t->RestoreHP(e.Value(0));
      break;
    case _AbilityEffects::AOEShield:
      for (const Ref<UnitTower>& r : TowersIn(pos, range))
        if (UnitTower* t = r.get()) t->ShieldUp(e.Value(0));
      break;
  }
}

// ---- queries -------------------------------------------------------------------------

std::vector<Ability*> AbilityManager::GetActiveAbilityList() {
  std::vector<Ability*> out;
  AbilityManager* m = abilityManager.get();
  if (!m) return out;
  out.reserve(m->activeAbilityList.size());
  for (int index : m->activeAbilityList)
    if (Ability* a = m->At(index)) out.push_back(a);
  return out;
}

// The count is static and can outlive its manager, hence the test before it is returned.
int AbilityManager::GetActiveAbilityCount() { return abilityManager ? activeAbilityCount : 0; }

std::vector<Ability>* AbilityManager::GetAllAbilityList() {
  AbilityManager* m = abilityManager.get();
  return m ? &m->allAbilityList : nullptr;
}

Ability* AbilityManager::GetMatchingAbility(int ID) {
  AbilityManager* m = abilityManager.get();
  if (!m) return nullptr;
  // The whole catalogue is searched, offered or not, and the first record with the ID wins.
  for (Ability& a : m->allAbilityList)
    if (a.ID == ID) return &a;
  return nullptr;
}

float AbilityManager::GetCurrentEnergy() {
  AbilityManager* m = abilityManager.get();
  return m ? m->energy : 0;
}

float AbilityManager::GetMaximumEnergy() {
  AbilityManager* m = abilityManager.get();
  return m ? m->energyMax : 0;
}

const Texture* AbilityManager::GetEnergyIcon() { return energyInfo.icon; }
std::string AbilityManager::GetEnergyName() { return energyInfo.name; }

// ---- perks ---------------------------------------------------------------------------

bool AbilityManager::AddAbility(int ID) {
  AbilityManager* m = abilityManager.get();
  if (!m) return false;
  for (size_t i = 0; i < m->allAbilityList.size(); ++i) {
    if (m->allAbilityList[i].ID != ID) continue;
    m->allAbilityList[i].enableInlvl = true;
    // Offered already: a second button for the same record would only share
    // its cooldown, and the perk that asked has nothing new to announce.
    const int index = static_cast<int>(i);
    if (std::find(m->activeAbilityList.begin(), m->activeAbilityList.end(), index) != m->activeAbilityList.end())
      return false;
    ++activeAbilityCount;
    // Appended at the end, so the positions of abilities already offered do not move and
    // selectedAbilityID stays correct.
    m->activeAbilityList.push_back(index);
    return true;
  }
  return false;
}

bool AbilityManager::UpgradeAbility(int oldID, int newID) {
  AbilityManager* m = abilityManager.get();
  if (!m) return false;
  int oldIndex = -1, newIndex = -1;
  for (size_t i = 0; i < m->allAbilityList.size(); ++i) {
    Ability& a = m->allAbilityList[i];
    if (a.ID == newID) {
      a.enableInlvl = true;
      if (newIndex < 0) newIndex = static_cast<int>(i);
    }
    if (a.ID == oldID) {
      a.enableInlvl = false;
      if (oldIndex < 0) oldIndex = static_cast<int>(i);
    }
  }
  // True means that both IDs are in the catalogue. With activeAbilityList {0, 2}, old index 2 and
  // new index 5, the list becomes {0, 5}; its length is the same, so activeAbilityCount needs no
  // change.
  if (oldIndex < 0 || newIndex < 0) return false;
  // In place: the selection indexes this list, so it keeps pointing at the same slot.
  std::replace(m->activeAbilityList.begin(), m->activeAbilityList.end(), oldIndex, newIndex);
  return true;
}

namespace {

// The member pointer lets one loop serve both energy and cdDuration. For percentage, `v` is the
// share that is kept: 25 with 0.8 becomes 20, as does 25 with a value of 5. An ID that appears
// twice in `group` is reduced twice.
void Reduce(const std::vector<int>& group, _ModifierType mod, float v, float Ability::*field) {
  std::vector<Ability>* all = AbilityManager::GetAllAbilityList();
  if (!all) return;
  for (int ID : group) {
    for (Ability& a : *all) {
      if (a.ID != ID) continue;
      if (mod == _ModifierType::value) a.*field = std::max(0.0f, a.*field - v);
      else if (mod == _ModifierType::percentage) a.*field = std::max(0.0f, a.*field * v);
    }
  }
}

}  // namespace

void AbilityManager::ReduceAbilityCost(const std::vector<int>& group, _ModifierType mod, float v) {
  // This lowers the raw cost in the record, which IsReady also tests. energyCostModifier and
  // energyCostValue change only what is spent.
  Reduce(group, mod, v, &Ability::energy);
}

void AbilityManager::ReduceAbilityCD(const std::vector<int>& group, _ModifierType mod, float v) {
  // Changes the length of later cooldowns. One already running keeps its remaining time.
  Reduce(group, mod, v, &Ability::cdDuration);
}

void AbilityManager::UpdateEnergyCap() {
  // Calculated from energyDefault, so repeated calls do not compound: default 100, modifier 1.5
  // and value 10 give 160 each time. It also replaces whatever IncreaseEnergyCap had added.
  if (AbilityManager* m = abilityManager.get()) m->energyMax = m->energyDefault * energyCapModifier + energyCapValue;
}

void AbilityManager::IncreaseEnergyCap(float val, _ModifierType mod) {
  AbilityManager* m = abilityManager.get();
  if (!m) return;
  // The percentage is of the level's own cap, so gains add up evenly: from 100, two calls with
  // 0.25 give 150, not 156.25.
  if (mod == _ModifierType::percentage) m->energyMax += m->energyDefault * val;
  else m->energyMax += val;
}

// ---- single targets --------------------------------------------------------------------

UnitCreep* AbilityManager::GetCreep(glm::vec2 pointer) {
  AbilityManager* m = abilityManager.get();
  Engine* engine = m ? m->object().engine() : Engine::CurrentOrNull();
  const Camera* camera = engine ? engine->MainCamera() : nullptr;
  // Creeps are spread over two layers, and CreepsIn combines the same pair. Leaving one out would
  // make those creeps impossible to pick.
  const uint32_t mask = (1u << LayerManager::LayerCreep()) | (1u << LayerManager::LayerCreepF());
  RaycastHit hit;
  if (!camera || !Physics::RaycastFromScreen(*camera, pointer, kInfinity, mask, hit)) return nullptr;
  return hit.collider ? hit.collider->object().GetComponent<UnitCreep>() : nullptr;
}

// These four act at once on the given unit, with no readiness test, spending, launch delay or area
// search. The caller must pass a live reference.
void AbilityManager::SingleDamage(Unit& unit, float dmg) { unit.ApplyDamage(dmg, 0); }
void AbilityManager::SingleSlow(Unit& unit, const Slow& slow) { unit.ApplySlow(slow); }
void AbilityManager::SingleStun(Unit& unit, float duration) { unit.ApplyStun(duration); }
void AbilityManager::SingleDot(Unit& unit, const Dot& dot) { unit.ApplyDot(dot, 0); }

}  // namespace rd
