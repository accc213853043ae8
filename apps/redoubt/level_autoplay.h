// The player for level scenes, headless (--until-end, --autoplay) and in the
// window until the interface has its spawn button: it presses
// the spawn button whenever the level becomes clear for spawning (once at
// the start, then each time the spawn manager announces it), prints one line
// when a wave starts and one when a wave is cleared (wave number, creeps
// alive, life), and tells the runner when the level has ended and how.
//
// It plays through SpawnManager::Spawn, the call a spawn button makes, and
// reads only public state, so a run with it is the game's own rules with
// a patient player; it holds no game state itself. Pressing happens between
// frames, from the frame count alone, so the same seed gives the same run.
// Scenes without a level controller (the demo) are left alone.
#pragma once

#include <optional>
#include <string>

#include "platform/core/subscription.h"

namespace rd {

class Engine;

class LevelAutoplay {
 public:
  // `report`: print the per-wave lines to stderr.
  LevelAutoplay(Engine& engine, bool report);

  // After every frame: the press that is due, if the level is clear for it.
  void AfterFrame();

  bool HasLevel() const;
  bool Ended() const;
  // "won", "lost", or "still running".
  std::string Outcome() const;

 private:
  void Line(const char* what, int waveNumber) const;

  Engine& engine_;
  bool report_;
  bool pressDue_ = true;
  std::optional<bool> won_;
  Subscription started_, cleared_, clearForSpawning_, over_;
};

}  // namespace rd
