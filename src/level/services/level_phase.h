// The level's phase as the floors below the level controller need it: the
// spawn manager must know whether the level has ended (no wave starts after
// that) and must mark it started when the first wave goes out. The level
// controller sits above the waves, so it implements this face and the spawn
// manager finds it among the scene's components.
//
// It holds no state and no static of its own: the phase is the controller's
// level static, and a scene without a controller answers "not ended" and
// ignores the start, which is what a unit test that plays waves alone wants.
#pragma once

namespace rd {

class Engine;

class LevelPhase {
 public:
  virtual ~LevelPhase() = default;
  virtual bool HasEnded() const = 0;
  // Idle becomes Started; any other phase stays.
  virtual void MarkStarted() = 0;

  // The first component of the live scene (inactive ones included) that
  // implements the face, or null.
  static LevelPhase* Find(const Engine& engine);
};

}  // namespace rd
