#include "effects/effect_return.h"

#include "level/services/object_pool_manager.h"
#include "platform/core/object.h"

namespace rd {

void ReturnEffect(Object& effect) {
  // The pool's own Unspawn only deactivates an untagged instance too; the
  // check keeps a loose object from being looked up among the pools.
  if (ObjectPoolManager::CheckIfObjectIsTagged(&effect) >= 0)
    ObjectPoolManager::Unspawn(&effect);
  else
    effect.SetActive(false);
}

}  // namespace rd
