// Game time as the interface and the rules read it. A frame stands for 1/60 s
// of real time and advances game time by 1/60 x the time scale (x the host's
// speed, Engine::SetHostSpeed), split into steps of at most 1/60 game
// seconds; each step runs the per-step hooks and the due routines, so
// fast-forward means more steps, never longer ones. At time scale 0 a frame
// still runs one step with zero frame time. The desktop loop keeps frames on
// the wall clock (frame_pacer.h); nothing here reads it but realtime.
//
// The time scale has one owner: the game. A level sets it to 1 when it
// starts and the game's controls change it; the program's --timescale is the
// host's speed on top and never overwrites it.
//
// All values are seconds. deltaTime is the current step's game time;
// unscaledDeltaTime the step's share of the frame's real time. realtime is the
// only wall-clock value and never feeds game rules or the state hash.
#pragma once

#include <cstdint>

namespace rd {

struct TimeState {
  double time = 0;               // game seconds since the engine started
  double levelLoadTime = 0;      // game time when the current scene loaded
  double deltaTime = 0;          // game seconds of the current step
  double unscaledDeltaTime = 0;  // real seconds of the current step
  double unscaledTime = 0;       // frames x 1/60
  double realtime = 0;           // wall clock since start-up (interface only)
  float timeScale = 1;
  uint64_t frameCount = 0;
  uint64_t stepCount = 0;
  int stepsThisFrame = 0;
};

class Time {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60.0;
  static constexpr float kMaxTimeScale = 100.0f;

  static float deltaTime();
  static float unscaledDeltaTime();
  static double time();
  static double unscaledTime();
  static double timeSinceLevelLoad();
  static double realtimeSinceStartup();
  static float timeScale();
  // Clamped to [0, kMaxTimeScale]; takes effect from the next frame.
  static void SetTimeScale(float scale);
  static uint64_t frameCount();
};

}  // namespace rd
