// The desktop host bridge: the game's stand-in for the host (desktop_host.h)
// over the running engine's preferences and SDL's clipboard.
#include <SDL.h>

#include "platform/core/engine.h"
#include "platform/host/desktop_host.h"
#include "platform/host/host_bridge.h"

namespace rd {

std::unique_ptr<HostBridge> CreateDesktopHostBridge() {
  DesktopHostServices services;
  services.preferences = []() -> Preferences* {
    Engine* engine = Engine::CurrentOrNull();
    return engine ? &engine->preferences() : nullptr;
  };
  // SDL's clipboard needs its video part; without a window it refuses, and
  // the host only shows the text.
  services.copyToClipboard = [](std::string_view text) {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(std::string(text).c_str()) == 0;
  };
  DesktopHostSettings settings;
  // No start-up code hides the splash yet; five seconds keeps the game
  // reachable and still shows the splash as a host would.
  settings.splashGiveUpFrames = 300;
  return std::make_unique<DesktopHost>(std::move(services), std::move(settings));
}

}  // namespace rd
