/*
 * Registers the FakeLife component once, outside the header the suites share.
 */
#include "perks/perk_test_support.h"

#include "platform/core/field.h"

namespace rd::test {

RD_REGISTER_COMPONENT(FakeLife)

}  // namespace rd::test
