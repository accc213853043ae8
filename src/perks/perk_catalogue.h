// Reading the perk catalogue: the XML text resource "PrefabList/Perk",
// whose first node is an element named "something" and whose child elements
// are the perks, in catalogue order, each perk's fields in attributes read
// in document order (a count attribute takes the values of the attributes
// that follow it, whatever their names). Also the assembly of a level's
// catalogue from what was read and the level's own perk settings.
//
// A file that cannot be used as a whole (missing, not XML, wrong first node,
// a number that does not parse, a negative count, a count that runs past
// the attributes that follow) gives the empty catalogue and one log line
// naming the file; nothing is read half. It owns no rule about what a perk
// does (the perk manager).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "perks/perk.h"

namespace rd {

class Engine;
class IconList;

struct PerkCatalogue {
  static constexpr const char* kResourcePath = "PrefabList/Perk";

  // Parses catalogue text; `icons` (may be null) resolves the image
  // indexes. On failure: empty, with `error` saying why (where in the file
  // and what was expected).
  static std::vector<Perk> Parse(std::string_view text, const IconList* icons, std::string* error);

  // Reads kResourcePath through the engine's content; on failure logs one
  // line naming the file and returns the empty catalogue.
  static std::vector<Perk> Read(Engine& engine);

  // The level's catalogue: missing unlocked/unavailable images fall back to
  // `icon`, the level's settings with a matching ID give enableInlvl and
  // unlocked, and every costs list is resized to `resourceCount`.
  static void Assemble(std::vector<Perk>& loaded, const std::vector<Perk>& levelSettings, int resourceCount);
};

}  // namespace rd
