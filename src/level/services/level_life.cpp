/*
 * Finds the scene's life face through the shared FindSceneFace search.
 */
#include "level/services/level_life.h"

#include "level/services/scene_face.h"

namespace rd {

LevelLife* LevelLife::Find(const Engine& engine) { return FindSceneFace<LevelLife>(engine); }

}  // namespace rd
