// How an effect ends its life: back to its pool when the object pool made
// it, otherwise (an effect placed in a scene by hand, or a test's loose
// object) simply deactivated. Shared by the effect behaviours so they all
// end an effect the same way; it decides nothing about when.
#pragma once

namespace rd {

class Object;

void ReturnEffect(Object& effect);

}  // namespace rd
