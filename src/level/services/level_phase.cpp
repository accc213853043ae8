#include "level/services/level_phase.h"

#include "platform/core/engine.h"

namespace rd {

LevelPhase* LevelPhase::Find(const Engine& engine) {
  for (Object* o : engine.objects())
    if (o && !o->IsPendingDestroy())
      if (auto* phase = o->GetComponent<LevelPhase>()) return phase;
  return nullptr;
}

}  // namespace rd
