#include "effects/self_deactivator.h"

#include "effects/effect_return.h"
#include "platform/core/field.h"
#include "platform/core/object.h"

namespace rd {

RD_REGISTER_COMPONENT(SelfDeactivator)

void SelfDeactivator::Describe(Fields<SelfDeactivator>& f) { f.Add("duration", &SelfDeactivator::duration); }

// A routine rather than a countdown in OnFrame: the scheduler wakes it on
// the exact game time (no float drift over many steps) and the engine stops
// it when the object goes inactive, which is the restart on re-spawn.
void SelfDeactivator::OnActivate() { StartRoutine(Expire(), "Expire"); }

Routine SelfDeactivator::Expire() {
  co_await WaitSeconds(duration);
  ReturnEffect(object());
}

}  // namespace rd
