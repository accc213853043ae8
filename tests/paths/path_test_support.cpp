/*
 * Registers the call-recording platform as a component, outside the shared header.
 */
#include "path_test_support.h"

namespace rd::test {
RD_REGISTER_COMPONENT(RecordingPlatform)
}  // namespace rd::test
