// The level's one ability authority: the ability catalogue it loads when it
// is created, which abilities the level offers, the player's energy (its
// cap, regeneration and the gains on kills and cleared waves), cooldowns,
// the selection, the target indicator that follows the pointer, and the
// activation that spends energy and resources and runs each effect's
// routine after the launch delay.
//
// It never draws the ability bar or shows messages (the interface does,
// from the status codes below), and never decides perk rules: perks call
// AddAbility, UpgradeAbility, ReduceAbilityCost/CD and write the energy
// statics. Resources go through the level's facade
// (units/tower_level_hooks.h), so every spend is announced.
#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "abilities/ability.h"
#include "level/services/resource_manager.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/live_table.h"
#include "platform/core/routine.h"
#include "units/modifier_type.h"

namespace rd {

class Object;
class Unit;
class UnitCreep;
struct Dot;
struct Slow;

class AbilityManager final : public Component {
  RD_COMPONENT(AbilityManager)
 public:
  // The template of the default target indicator.
  static constexpr const char* kIndicatorPath = "ScenePrefab/AbilityIndicator";
  // Where a target point stands after a miss: far out of sight.
  static constexpr glm::vec3 kNoTrigger{-9999, -9999, -9999};

  // ---- designer fields ----
  // Before creation: the level's own settings (ID and enableInlvl per
  // ability). From creation on: the catalogue.
  std::vector<Ability> allAbilityList;
  float energyMax = 100;
  float energy = 100;  // a level starts with this (full by default)
  float energyRate = 2;  // per game second, before the perk modifiers
  // The default indicator: a template, or none for ScenePrefab/AbilityIndicator.
  Ref<Object> indicator;

  // ---- state ----
  // Indexes into the catalogue (allAbilityList), in catalogue order; the
  // interface and the selection index this list.
  std::vector<int> activeAbilityList;
  float energyDefault = 0;  // energyMax as the level set it
  Ref<Object> currentIndicator;

  static void Describe(Fields<AbilityManager>& f);

  // ---- level statics (level_statics.h): back to these values when any
  // scene loads, and again when a manager is created, so a restarted level
  // never inherits the last attempt's perks. Perks write them. ----
  static float energyCostModifier;  // 1
  static float energyRateModifier;  // 1
  static float energyCapModifier;   // 1
  static float energyCostValue;     // 0
  static float energyRateValue;     // 0
  static float energyCapValue;      // 0
  static float energyGainWaveClearedChance;
  static float energyGainCreepKilledChance;
  static float energyGainWaveClearedMod;  // fraction of the cap
  static float energyGainWaveClearedVal;
  static float energyGainCreepKilledMod;
  static float energyGainCreepKilledVal;
  static Resource energyInfo;  // the catalogue's energy record
  static int activeAbilityCount;
  static glm::vec3 currentTriggerPos;  // kNoTrigger until a point is taken
  static bool checkedTrigger;
  static int selectedAbilityID;  // index into activeAbilityList, -1 none
  // Published at creation; null once that manager is destroyed.
  static Ref<AbilityManager> abilityManager;

  // Process statics; a listener holds a Subscription.
  // Energy after the change: raised in each step in which energy
  // regenerates, and on an activation whose ability costs energy. The gains
  // on kills and cleared waves raise nothing.
  static Event<float> onUpdateEnergyE;
  // Once per successful activation, after the spend and once the effects
  // have started (an effect without a launch delay has already struck).
  static Event<> onAbilityActivateE;
  // In the step an offered ability's cooldown reaches 0, once per ability
  // (an ability that never cooled down raises nothing).
  static Event<> onAbilityReadyE;

  // ---- selection and targets (screen points in pixels, origin bottom-left) ----
  // -1 outside the list; 100 unselected (it was selected); 1/2/3 not ready
  // (IsReady); 0 selected with its indicator shown.
  static int SelectAbility(int ID);
  static void UnselectAbility();
  static int GetSelectedAbilityID();
  // Ray from the main camera against the platform and terrain layers.
  static bool CheckTriggerPoint(glm::vec2 pointer);
  static glm::vec3 GetTriggerPos();
  static void ShowIndicator(glm::vec2 pointer);

  // ---- activation: 0, -1 (no fresh trigger point or bad index) or IsReady's code ----
  // Each activation needs its own successful CheckTriggerPoint. The energy
  // spent is max(0, cost * energyCostModifier - energyCostValue), and energy
  // stays within [0, energyMax]: a perk can make an ability free, never a
  // refund. Effects start after the ability's launch delay, each on the
  // units then inside the circle (aoeRange 0 or less reaches nothing).
  static int ActivateAbility(int ID);
  static int ActivateAbility(glm::vec3 pos);
  static int ActivateAbility(int ID, glm::vec3 pos);

  // ---- queries for the interface (empty / 0 / null without a manager) ----
  // The offered abilities, in catalogue order.
  static std::vector<Ability*> GetActiveAbilityList();
  static int GetActiveAbilityCount();
  static std::vector<Ability>* GetAllAbilityList();
  static Ability* GetMatchingAbility(int ID);  // by catalogue ID
  static float GetCurrentEnergy();
  static float GetMaximumEnergy();
  static const Texture* GetEnergyIcon();
  static std::string GetEnergyName();

  // ---- perks ----
  // False when no catalogue ability has the ID, or when it is offered already
  // (it is never listed twice).
  static bool AddAbility(int ID);
  static bool UpgradeAbility(int oldID, int newID);
  // For each catalogue ID in `group`: value subtracts `v`, percentage
  // multiplies by it; never below 0.
  static void ReduceAbilityCost(const std::vector<int>& group, _ModifierType mod, float v);
  static void ReduceAbilityCD(const std::vector<int>& group, _ModifierType mod, float v);
  static void UpdateEnergyCap();
  static void IncreaseEnergyCap(float val, _ModifierType mod);

  // ---- single targets ----
  static UnitCreep* GetCreep(glm::vec2 pointer);
  static void SingleDamage(Unit& unit, float dmg);
  static void SingleSlow(Unit& unit, const Slow& slow);
  static void SingleStun(Unit& unit, float duration);
  static void SingleDot(Unit& unit, const Dot& dot);

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDestroyed() override;

  // ---- private state (ability_manager.cpp) ----
 private:
  void LoadCatalogue();
  void ActivateIndicator();
  void OnWaveCleared(int waveID);
  void OnUnitDead(int waveID);
  Routine EffectRoutine(AbilityEffect effect, glm::vec3 pos, float range, float delay);

  // The catalogue record at a catalogue index, and the offered one at an
  // index of activeAbilityList; null outside either list.
  Ability* At(int catalogueIndex);
  Ability* Active(int ID);
  // `source` without colliders: a template's copy under the manager, or the
  // scene object itself.
  Object* MakeIndicator(Object& source);
  // The local scale that makes a 10-unit indicator shape cover `aoeRange`.
  static glm::vec3 IndicatorScale(float aoeRange);
  // One draw from the level stream; below `chance`, energy gains
  // energyMax * mod + val, within [0, energyMax].
  void Gain(float chance, float mod, float val);
  // The audio manager sits below this floor and cannot hear these events
  // itself; the manager passes them on while it is active.
  void ForwardEnergyUpdated(float val);
  void ForwardAbilityActivate();
  void ForwardAbilityReady();
};

}  // namespace rd
