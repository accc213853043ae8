// The edge of one build cell in world units, as the build manager publishes
// it. Creeps (a re-route starts one cell ahead), platforms and node grids
// measure in it, and they sit on floors below the build manager, so the
// figure lives here and the build manager writes it when it is created.
// Nothing else writes it.
#pragma once

namespace rd {

class BuildGrid {
 public:
  static float GetGridSize() { return gridSize; }
  // The build manager's published figure (it raises it to at least 0.25 first).
  static void Publish(float size) { gridSize = size; }

 private:
  // Level static (level_statics.h): 1.5, the build manager's default, until
  // a level's build manager publishes its own.
  static float gridSize;
};

}  // namespace rd
