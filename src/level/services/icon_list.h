// The game's icon lists: the record held by the template at resource path
// "PrefabList/IconList", whose lists are indexed by the catalogue files (the
// resource catalogue's "icon" attribute indexes rscIconList, the perk
// catalogue's icon attributes index perkIconList). The textures themselves
// belong to the renderer through the resource cache; the lists only point at
// them, for as long as the engine lives.
//
// It owns no rule about what an index means or what an index outside a list
// does; the catalogue readers decide that.
#pragma once

#include <vector>

#include "platform/core/component.h"

namespace rd {

struct Texture;

class Engine;

class IconList final : public Component {
  RD_COMPONENT(IconList)
 public:
  static constexpr const char* kResourcePath = "PrefabList/IconList";

  std::vector<const Texture*> rscIconList;   // resource kinds
  std::vector<const Texture*> perkIconList;  // perks

  static void Describe(Fields<IconList>& f);

  // The record of the template at kResourcePath, loaded once per engine; null
  // (with `error` set when given) when the template is missing, broken or
  // carries no IconList.
  static const IconList* Load(Engine& engine, std::string* error = nullptr);
};

}  // namespace rd
