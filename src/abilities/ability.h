// One ability of the player: its name and images, its effects in the order
// they apply, its energy and resource costs, cooldown, area, launch delay and
// use count. The catalogue's records are used directly by the ability
// manager (no copies), so a perk that lowers a cost changes the record the
// interface shows.
//
// It knows its own readiness rule and nothing about energy regeneration,
// targets or effects in play (the ability manager runs those).
#pragma once

#include <string>
#include <vector>

#include "abilities/ability_effect.h"
#include "platform/core/component.h"
#include "platform/core/live_table.h"

namespace rd {

class Object;
struct Texture;

struct Ability {
  int ID = 0;
  std::string name;
  std::string desp;
  std::vector<AbilityEffect> effects;
  const Texture* icon = nullptr;
  const Texture* iconUnavailable = nullptr;
  std::string iconName;
  std::string iconUnavailableName;
  // Templates; a catalogue ability's own indicator becomes, before the first
  // frame, the instance under the ability manager.
  Ref<Object> indicator;  // none: the manager's default indicator
  bool autoScaleIndicator = true;
  Ref<Object> visualEffect;
  int maxUseCount = 0;  // 0: unlimited (only shown; nothing refuses past it)
  int usedCount = 0;
  float energy = 25;  // before the perk modifiers
  std::vector<int> costs;  // per resource kind; empty: no resource cost
  float cooldown = 0;    // game seconds left
  float cdDuration = 0;  // game seconds
  float aoeRange = 0;    // world units, radius
  float launchDelay = 0;  // game seconds between activation and the effects
  bool enableInlvl = true;
  bool enableModTypeVal = true;  // editor flag, not read by the rules

  static void Describe(Fields<Ability>& f);

  // 1 cooling down; 2 `currentEnergy` not above the raw cost; 3 resources
  // short; 0 ready. Cost modifiers do not enter this test.
  int IsReady(float currentEnergy) const;
  // IsReady with the ability manager's current energy.
  int IsReady() const;
  // A copy with copied effects and costs (a clone never reprices its
  // original); usedCount and autoScaleIndicator take their defaults.
  Ability Clone() const;
  void UpdateCostListLength(int length);
  void RemoveEffect(int i);
};

}  // namespace rd
