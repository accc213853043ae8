// The end of a particle effect: measures, when created, how long its
// emitter stays visible (emission `duration` plus the particles'
// `startLifetime`, game seconds) and whether it loops; each time the object
// becomes active a non-looping effect then waits that long and returns the
// object to its pool (or deactivates it when it is not pooled). A looping
// effect is left alone: whoever spawned it ends it.
//
// The figures are read once, on creation, so an effect copy keeps the
// length its template was authored with even if code later retunes its
// emitter. It owns only its wait (a routine on its object, cancelled when
// the object goes inactive, so a re-spawn restarts it); it never plays,
// stops or clears the emitter, which plays on activation by itself.
#pragma once

#include "platform/core/component.h"
#include "platform/core/live_table.h"
#include "platform/core/routine.h"

namespace rd {

class ParticleEmitter;

class ParticleControl final : public Component {
  RD_COMPONENT(ParticleControl)
 public:
  Ref<ParticleEmitter> pSystem;  // the emitter; the object's own when unset
  float duration = 0;            // game seconds; measured on creation
  bool looping = false;          // measured on creation

  static void Describe(Fields<ParticleControl>& f);

 protected:
  void OnCreate() override;
  void OnActivate() override;

 private:
  Routine Expire();
};

}  // namespace rd
