// A timer for effect objects: each time its object becomes active (spawned
// from the pool, or switched on in a scene) it waits `duration` game seconds
// and then returns the object to its pool, or deactivates it when it is not
// pooled. Pause stops the wait, fast-forward shortens it in real time only.
//
// It owns only its wait, a routine hosted on its object: deactivating the
// object (an early return to the pool) cancels it, so a re-spawned copy
// always waits the full duration again. It does not touch what the effect
// shows; emitters and renderers play on their own.
#pragma once

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace rd {

class SelfDeactivator final : public Component {
  RD_COMPONENT(SelfDeactivator)
 public:
  float duration = 1;  // game seconds active per spawn

  static void Describe(Fields<SelfDeactivator>& f);

 protected:
  void OnActivate() override;

 private:
  Routine Expire();
};

}  // namespace rd
