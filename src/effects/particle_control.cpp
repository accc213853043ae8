#include "effects/particle_control.h"

#include "effects/effect_return.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/render/particle_emitter.h"

namespace rd {

RD_REGISTER_COMPONENT(ParticleControl)

void ParticleControl::Describe(Fields<ParticleControl>& f) {
  f.Add("pSystem", &ParticleControl::pSystem);
  f.Add("duration", &ParticleControl::duration);
  f.Add("looping", &ParticleControl::looping);
}

void ParticleControl::OnCreate() {
  if (!pSystem) pSystem = GetComponent<ParticleEmitter>();
  // No emitter at all: nothing would ever end the effect, so it behaves as
  // a looping one and is left to its spawner rather than vanishing at once.
  const ParticleEmitter* emitter = pSystem.get();
  if (!emitter) {
    looping = true;
    return;
  }
  duration = emitter->duration + emitter->startLifetime;
  looping = emitter->loop;
}

// OnActivate runs after OnCreate for a new copy, so the figures are there
// for its first life too.
void ParticleControl::OnActivate() {
  if (!looping) StartRoutine(Expire(), "Expire");
}

Routine ParticleControl::Expire() {
  co_await WaitSeconds(duration);
  ReturnEffect(object());
}

}  // namespace rd
