#include "level/services/level_life.h"

#include "platform/core/engine.h"

namespace rd {

LevelLife* LevelLife::Find(const Engine& engine) {
  for (Object* o : engine.objects())
    if (o && !o->IsPendingDestroy())
      if (auto* life = o->GetComponent<LevelLife>()) return life;
  return nullptr;
}

}  // namespace rd
