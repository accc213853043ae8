// Keeping the screen awake: the ad engine asks, at start-up, that the screen
// never dims or locks while the game runs. This file owns the interface
// only. The headless backend (screen_awake_headless.h) records the flag; the
// desktop one (CreateSdlScreenAwake) turns SDL's screen saver off and on and
// does nothing while SDL's video is not initialised (a headless run of the
// desktop program), remembering the flag either way.
#pragma once

#include <memory>

namespace rd {

class ScreenAwake {
 public:
  virtual ~ScreenAwake() = default;
  // true: the screen must not sleep while the game runs; false: the system's
  // own idle rules apply again.
  virtual void SetKeepAwake(bool on) = 0;
  virtual bool keepAwake() const = 0;
};

std::unique_ptr<ScreenAwake> CreateSdlScreenAwake();

}  // namespace rd
