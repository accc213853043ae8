// Finding the one component of the live scene that implements a face a
// higher floor installs (the level controller's phase and life): the first
// object in scene order, inactive ones included, skipping objects that are
// being destroyed. Shared so that every face is found by the same rule.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace rd {

template <typename Face>
Face* FindSceneFace(const Engine& engine) {
  for (Object* o : engine.objects())
    if (o && !o->IsPendingDestroy())
      if (auto* face = o->GetComponent<Face>()) return face;
  return nullptr;
}

}  // namespace rd
