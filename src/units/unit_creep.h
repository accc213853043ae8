// The enemy unit: a Unit that belongs to a wave, walks a path, costs the
// player life when it reaches the end and pays score and resources when it
// dies. This file declares the creep's announcements and the figures the
// level controller, the score keeper and the spawn manager read.
//
// Not built yet: walking (paths, platforms, the path finder), reaching the
// end (Score), the reward paid on death, splitting into smaller creeps,
// support buffs, armor reduction by abilities, animations and sounds. Until
// then a creep's death only returns it to the object pool, and the
// hit-reaction and animation hooks the unit core calls do nothing.
#pragma once

#include "platform/core/event.h"
#include "units/gain_resource_pos.h"
#include "units/unit.h"

namespace rd {

class UnitCreep : public Unit {
  RD_COMPONENT(UnitCreep)
 public:
  int unitID = 0;   // given by the spawn manager
  int waveID = 0;   // wave the creep belongs to
  float moveSpeed = 3;       // base speed, world units per game second
  float distanceMoved = 0;   // world units travelled since creation
  int lifeCost = 1;          // life lost when it reaches the end
  int scoreValue = 1;        // score gained when killed

  static void Describe(Fields<UnitCreep>& f);

  // ---- events (process statics, level_statics.h; a listener holds a Subscription) ----
  // Reached the end of its path: its wave id, -1 when the path loops.
  static Event<int> onScoreE;
  // Every time it reaches the end: its life cost.
  static Event<int> onScoreDeductLifeE;
  // A change of the player's score: +scoreValue when killed.
  static Event<int> onPlayerScoreE;
  // Killed: its position and reward.
  static Event<const GainResourcePos&> onGainResourceE;

  float GetDistanceMoved() const { return distanceMoved; }

  // Called by the unit core once HP reaches 0.
  void Dead();

  // Animation hooks the unit core calls; they play nothing yet.
  void PlayHit() {}
  void StopAnimation() {}
  void ResumeAnimation() {}
  void Stunned() {}
  void UpdateMoveAnimationSpeed() {}

 protected:
  void OnCreate() override;
};

}  // namespace rd
