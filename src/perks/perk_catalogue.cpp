#include "perks/perk_catalogue.h"

#include "level/services/icon_list.h"
#include "platform/core/engine.h"

namespace rd {

// TODO(perk catalogue): the reader and the assembly.
std::vector<Perk> PerkCatalogue::Parse(std::string_view, const IconList*, std::string*) { return {}; }
std::vector<Perk> PerkCatalogue::Read(Engine&) { return {}; }
void PerkCatalogue::Assemble(std::vector<Perk>&, const std::vector<Perk>&, int) {}

}  // namespace rd
