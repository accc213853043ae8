// The one type through which services that must not depend on the game log
// (preferences, content readers) report a diagnostic line. The engine passes a
// sink that writes to the platform log; tests pass one that collects lines.
#pragma once

#include <functional>
#include <string_view>

namespace rd {

using LogSink = std::function<void(std::string_view)>;

}  // namespace rd
