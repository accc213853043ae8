/*
 * Parses the input as JSON and reads a sprite set from the value, using the shared engine's
 * resources.
 */
#include "fuzz/fuzz_targets.h"

#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/value.h"
#include "platform/gui/widgets_sprite_set.h"

namespace rd::fuzz {

void RunSpriteSet(std::span<const uint8_t> input) {
  Value doc;
  std::string error;
  // Text that is not JSON ends here unchecked; RunJson covers those refusals.
  if (!ParseJson(AsText(input), doc, error)) return;
  SpriteSet set;
  if (!ReadSpriteSet(doc, "fuzz.json", FuzzEngine().resources(), set, error))
    ExpectReason("sprite_set", error, "fuzz.json");
}

}  // namespace rd::fuzz
