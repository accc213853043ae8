/*
 * Creates the screen-awake backend that records requests without any display.
 */
#include "platform/host/screen_awake_headless.h"

namespace rd {

std::unique_ptr<ScreenAwake> CreateHeadlessScreenAwake() { return std::make_unique<HeadlessScreenAwake>(); }

}  // namespace rd
