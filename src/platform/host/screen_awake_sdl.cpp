// The desktop screen-awake backend over SDL's screen-saver switch.
#include <SDL.h>

#include "platform/host/screen_awake.h"

namespace rd {
namespace {

class SdlScreenAwake final : public ScreenAwake {
 public:
  // Before video is up there is no screen saver to switch. SDL turns it off
  // itself when video starts (unless the SDL_VIDEO_ALLOW_SCREENSAVER hint says
  // otherwise), so a "keep awake" asked for too early still holds.
  void SetKeepAwake(bool on) override {
    on_ = on;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (on)
      SDL_DisableScreenSaver();
    else
      SDL_EnableScreenSaver();
  }
  bool keepAwake() const override { return on_; }

 private:
  bool on_ = false;
};

}  // namespace

std::unique_ptr<ScreenAwake> CreateSdlScreenAwake() { return std::make_unique<SdlScreenAwake>(); }

}  // namespace rd
