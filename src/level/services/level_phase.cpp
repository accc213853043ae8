/*
 * Finds the scene's phase face through the shared FindSceneFace search.
 */
#include "level/services/level_phase.h"

#include "level/services/scene_face.h"

namespace rd {

LevelPhase* LevelPhase::Find(const Engine& engine) { return FindSceneFace<LevelPhase>(engine); }

}  // namespace rd
