// The desktop host bridge: there is no host activity on the desktop, so each
// call is logged and answered with nothing.
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/host/host_bridge.h"

namespace rd {
namespace {

class DesktopHostBridge final : public HostBridge {
 public:
  HostValue Invoke(HostCall call) override {
    Log::Write("Host call " + ToString(call) + ": no host on desktop");
    if (call.method == "exit_Activity")
      if (Engine* engine = Engine::CurrentOrNull()) engine->RequestQuit();
    return {};
  }
};

}  // namespace

std::unique_ptr<HostBridge> CreateDesktopHostBridge() { return std::make_unique<DesktopHostBridge>(); }

}  // namespace rd
